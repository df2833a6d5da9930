#pragma once
// TApplication: the program's event loop and its forms.
//
// Run handles one event at a time and ends, after the event it handled, once
// termination has been requested. Terminate posts a quit request that ends
// the loop when it is taken; ProcessMessages handles everything waiting and
// notes a quit request it takes. Painting is the lowest-priority work: it
// happens when no event is waiting, before the loop waits for the next one.

#include <map>
#include <optional>
#include <string>

#include "framework/Component.h"
#include "framework/Form.h"
#include "platform/WindowBackend.h"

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
  // The application's own window handle, which the shell receives as owner.
  platform::WindowId Handle() const { return 0; }

  // Hints.
  bool GetShowHint() const { return showHint_; }
  void SetShowHint(bool value) { showHint_ = value; }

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
  bool showHint_ = true;
  std::map<platform::WindowId, TForm*> windows_;
  std::optional<platform::Event> waiting_;
};

// The application object, created at start-up.
extern TApplication* Application;
