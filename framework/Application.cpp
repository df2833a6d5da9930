/*
 * Drives the program from a single loop: each turn takes one event, either the one held in
 * waiting_ or one peeked from the backend, and Dispatch sends it to a timer callback or to the
 * form registered for its window. With nothing to take, Idle paints and blocks until an event
 * arrives, which it leaves in waiting_ for the next turn. A quit event sets terminated_, which Run
 * tests after each turn.
 */
#include "framework/Application.h"

#include "framework/PlatformServices.h"

TApplication* Application = nullptr;

const TClassInfo& TApplication::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TApplication>("TApplication", &TComponent::StaticClass()).Build();
  return info;
}

TApplication::TApplication(TComponent* owner)
    : TComponent(owner), hints_(std::make_unique<THintController>(*this)) {}

TApplication::~TApplication() {
  // Set before the forms are deleted, so that RemoveComponent sees csDestroying and skips its
  // notification round for each of them.
  BeginDestroy();
  // The hint goes first: its timer runs on the application's timers.
  hints_.reset();
  // Forms go before the application's own state does.
  while (!Components().empty()) delete Components().back();
  for (const auto& [timer, callback] : timers_) Platform().Backend->StopTimer(timer);
  timers_.clear();
}

void TApplication::Initialize() {}

platform::WindowId TApplication::Handle() const {
  return mainForm_ != nullptr ? mainForm_->WindowHandle() : 0;
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  Platform().Backend->SetApplicationTitle(title);
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Once the main form has gone, Handle gives 0 and the next form made by CreateForm takes its
  // place; the loop itself keeps running.
  if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
}

void TApplication::RegisterWindow(platform::WindowId window, TForm* form) {
  windows_[window] = form;
}

void TApplication::UnregisterWindow(platform::WindowId window) {
  windows_.erase(window);
}

void TApplication::Run() {
  if (mainForm_ != nullptr) {
    platform::WindowState state = Platform().Backend->StartupShowState();
    // A normal start-up state leaves the form's own setting alone, so a form already set to
    // wsMinimized still takes the Minimize path below.
    if (state != platform::WindowState::Normal) mainForm_->SetWindowState(FormWindowState(state));
    if (mainForm_->GetWindowState() == wsMinimized) {
      Minimize();
    } else {
      mainForm_->SetVisible(true);
    }
  }
  do {
    HandleMessage();
  } while (!terminated_);
}

void TApplication::Minimize() {
  if (mainForm_ == nullptr) return;
  mainForm_->SetVisible(true);
  if (mainForm_->WindowHandle() != 0) {
    Platform().Backend->SetWindowState(mainForm_->WindowHandle(), NativeWindowState(wsMinimized));
  }
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
}

void TApplication::HandleMessage() {
  if (!ProcessMessage()) Idle();
}

void TApplication::Terminate() {
  Platform().Backend->PostQuit();
}

bool TApplication::ProcessMessage() {
  platform::Event event;
  if (waiting_) {
    // Copied and cleared before dispatch, so a handler that calls ProcessMessages cannot receive
    // the same event twice.
    event = *waiting_;
    waiting_.reset();
  } else if (!Platform().Backend->PeekEvent(event)) {
    return false;
  }
  if (event.Type == platform::Event::Kind::Quit) {
    terminated_ = true;
  } else {
    Dispatch(event);
  }
  // A quit counts as handled too; otherwise HandleMessage would go on to Idle and block.
  return true;
}

// Nothing is waiting: paint, then wait for the next event without taking
// it, so that the loop's next turn handles it.
void TApplication::Idle() {
  PaintPending();
  platform::Event event;
  if (!Platform().Backend->WaitEvent(event)) {
    // No event can ever arrive again: nothing could end the loop otherwise.
    terminated_ = true;
    return;
  }
  waiting_ = event;
}

void TApplication::PaintPending() {
  for (auto& [window, form] : windows_) {
    if (form->NeedsPaint()) form->UpdateWindow();
  }
}

void TApplication::Dispatch(const platform::Event& event) {
  if (event.Type == platform::Event::Kind::Timer) {
    auto timer = timers_.find(event.Timer);
    // A timer event can still be queued when KillTimer removes its entry; it is dropped here.
    if (timer == timers_.end()) return;
    // The callback may kill its own timer, and with it this entry.
    std::function<void()> callback = timer->second;
    callback();
    return;
  }
  auto found = windows_.find(event.Window);
  if (found == windows_.end()) return;
  found->second->HandleEvent(event);
}

platform::TimerId TApplication::SetTimer(std::uint32_t intervalMs, std::function<void()> callback) {
  platform::TimerId timer = Platform().Backend->StartTimer(intervalMs);
  timers_[timer] = std::move(callback);
  return timer;
}

void TApplication::KillTimer(platform::TimerId timer) {
  // An unknown or already killed timer has no entry, so the backend is asked to stop each one only
  // once.
  if (timers_.erase(timer) == 0) return;
  Platform().Backend->StopTimer(timer);
}
