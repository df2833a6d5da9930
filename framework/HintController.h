#pragma once
// THintController: the application's tool tips.
//
// The form reports where the pointer is (HintMouseMessage) and every press
// (CancelHint). The hint of the control under the pointer shows once the
// pointer has been on it for HintPause, or HintShortPause when another hint
// is already showing, and goes after HintHidePause, when the pointer leaves
// the control, or on a press. A control shows its hint when its ShowHint is
// on, or, with ParentShowHint, when its parent's is; a control without it
// lends the hint to the nearest parent that has it.
//
// It is a component so that the control whose hint waits or shows can tell
// it, through free notification, when it goes away.

#include <memory>

#include "framework/Component.h"
#include "framework/Types.h"
#include "platform/WindowBackend.h"

class TApplication;
class TControl;
class THintWindow;

class THintController : public TComponent {
 public:
  // The pauses run on `application`'s timers.
  explicit THintController(TApplication& application);
  ~THintController() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Turning ShowHint off hides a showing hint.
  bool GetShowHint() const { return showHint_; }
  void SetShowHint(bool value);
  int GetHintPause() const { return hintPause_; }
  void SetHintPause(int ms) { hintPause_ = ms; }
  int GetHintShortPause() const { return hintShortPause_; }
  void SetHintShortPause(int ms) { hintShortPause_ = ms; }
  int GetHintHidePause() const { return hintHidePause_; }
  void SetHintHidePause(int ms) { hintHidePause_ = ms; }

  // The pointer is over `control` (null: over none of the application's
  // controls) at `screenPos`.
  void HintMouseMessage(TControl* control, TPoint screenPos);
  // Hides the hint and forgets its control, so that the next move over the
  // control waits the full pause again.
  void CancelHint();
  void HideHint();
  // The control whose hint shows or is waiting to show.
  TControl* HintControl() const { return hintControl_; }
  // The hint window, once a hint has been shown.
  THintWindow* HintWindow() const { return hintWindow_.get(); }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void SetHintControl(TControl* control);
  void StartHintTimer(int ms, bool show);
  void StopHintTimer();
  void HintTimerExpired();
  void ActivateHint();

  TApplication& application_;
  bool showHint_ = true;
  int hintPause_ = 500;
  int hintShortPause_ = 50;
  int hintHidePause_ = 2500;
  TControl* hintControl_ = nullptr;
  TPoint hintCursorPos_;
  bool hintActive_ = false;  // the hint window shows
  platform::TimerId hintTimer_ = 0;
  bool hintTimerShows_ = false;  // the timer shows the hint, or else hides it
  std::unique_ptr<THintWindow> hintWindow_;
};
