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
// Hints: the application's hint controller (THintController) shows and
// hides them; the application passes its hint settings and reports on.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/Component.h"
#include "framework/Form.h"
#include "framework/HintController.h"
#include "graphics/Types.h"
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
    try {
      form->AfterConstruction();
    } catch (...) {
      // A form that could not be made whole is not left among the forms.
      reference = nullptr;
      delete form;
      throw;
    }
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

  // Hints, as THintController describes them.
  bool GetShowHint() const { return hints_->GetShowHint(); }
  void SetShowHint(bool value) { hints_->SetShowHint(value); }
  int GetHintPause() const { return hints_->GetHintPause(); }
  void SetHintPause(int ms) { hints_->SetHintPause(ms); }
  int GetHintShortPause() const { return hints_->GetHintShortPause(); }
  void SetHintShortPause(int ms) { hints_->SetHintShortPause(ms); }
  int GetHintHidePause() const { return hints_->GetHintHidePause(); }
  void SetHintHidePause(int ms) { hints_->SetHintHidePause(ms); }
  void HintMouseMessage(TControl* control, TPoint screenPos) {
    hints_->HintMouseMessage(control, screenPos);
  }
  void CancelHint() { hints_->CancelHint(); }
  void HideHint() { hints_->HideHint(); }
  TControl* HintControl() const { return hints_->HintControl(); }
  THintWindow* HintWindow() const { return hints_->HintWindow(); }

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

  std::string title_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  std::map<platform::WindowId, TForm*> windows_;
  std::optional<platform::Event> waiting_;
  std::map<platform::TimerId, std::function<void()>> timers_;
  std::unique_ptr<THintController> hints_;
};

// The application object, created at start-up.
extern TApplication* Application;
