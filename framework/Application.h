#pragma once
// TApplication: the program's event loop and its forms.
//
// Run handles one event at a time and ends, after the event it handled, once
// termination has been requested. Terminate posts a quit request that ends
// the loop when it is taken; ProcessMessages handles everything waiting and
// notes a quit request it takes. Painting is the lowest-priority work: it
// happens when no event is waiting, before the loop waits for the next one.
//
// Timers run on the backend's timers: a timer event calls its callback from
// the loop, like any other event.
//
// Hints: the form reports where the pointer is (HintMouseMessage) and every
// press (CancelHint). The hint of the control under the pointer shows once
// the pointer has been on it for HintPause, or HintShortPause when another
// hint is already showing, and goes after HintHidePause, when the pointer
// leaves the control, or on a press. A control shows its hint when its
// ShowHint is on, or, with ParentShowHint, when its parent's is; a control
// without it lends the hint to the nearest parent that has it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/Component.h"
#include "framework/Form.h"
#include "framework/Types.h"
#include "platform/WindowBackend.h"

class THintWindow;

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  void Initialize();
  const std::string& GetTitle() const { return title_; }
  void SetTitle(const std::string& title);

  // Creates a form owned by the application; the first becomes the main form.
  template <class T>
  void CreateForm(T*& reference) {
    T* form = new T(this);
    reference = form;
    form->AfterConstruction();
    if (mainForm_ == nullptr) mainForm_ = form;
  }
  TForm* MainForm() const { return mainForm_; }

  void Run();
  void ProcessMessages();
  // Handles one event, or waits for one when none is waiting.
  void HandleMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // The application's own window handle, which the shell receives as owner:
  // the main form's window, which carries the application's taskbar entry
  // (0 while there is none).
  platform::WindowId Handle() const;

  // Runs `callback` every `intervalMs` until KillTimer; returns 0 when there
  // is no backend to time it.
  platform::TimerId SetTimer(std::uint32_t intervalMs, std::function<void()> callback);
  void KillTimer(platform::TimerId timer);

  // Hints (file comment). Turning ShowHint off hides a showing hint.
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

  // Forms register their native windows to receive events.
  void RegisterWindow(platform::WindowId window, TForm* form);
  void UnregisterWindow(platform::WindowId window);
  // Sends a leave to the control under the pointer before it goes away.
  void Minimize();

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool ProcessMessage();
  void Idle();
  void Dispatch(const platform::Event& event);
  void PaintPending();
  void SetHintControl(TControl* control);
  void StartHintTimer(int ms, bool show);
  void StopHintTimer();
  void HintTimerExpired();
  void ActivateHint();

  std::string title_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool showHint_ = true;
  std::map<platform::WindowId, TForm*> windows_;
  std::optional<platform::Event> waiting_;
  std::map<platform::TimerId, std::function<void()>> timers_;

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

// The application object, created at start-up.
extern TApplication* Application;
