#include "framework/Application.h"

#include "framework/HintWindow.h"
#include "framework/PlatformServices.h"

TApplication* Application = nullptr;

const TClassInfo& TApplication::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TApplication>("TApplication", &TComponent::StaticClass()).Build();
  return info;
}

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() {
  BeginDestroy();
  CancelHint();
  hintWindow_.reset();
  // Forms go before the application's own state does.
  while (!Components().empty()) delete Components().back();
  if (platform::IWindowBackend* backend = Platform().Backend) {
    for (const auto& [timer, callback] : timers_) backend->StopTimer(timer);
  }
  timers_.clear();
}

void TApplication::Initialize() {}

platform::WindowId TApplication::Handle() const {
  return mainForm_ != nullptr ? mainForm_->WindowHandle() : 0;
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  if (Platform().Backend != nullptr) Platform().Backend->SetApplicationTitle(title);
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
  if (operation == opRemove && component == hintControl_) {
    hintControl_ = nullptr;
    HideHint();
  }
}

void TApplication::RegisterWindow(platform::WindowId window, TForm* form) {
  windows_[window] = form;
}

void TApplication::UnregisterWindow(platform::WindowId window) {
  windows_.erase(window);
}

void TApplication::Run() {
  if (mainForm_ != nullptr) {
    platform::IWindowBackend* backend = Platform().Backend;
    platform::WindowState state =
        backend != nullptr ? backend->StartupShowState() : platform::WindowState::Normal;
    if (state == platform::WindowState::Maximized) {
      mainForm_->SetWindowState(wsMaximized);
    } else if (state == platform::WindowState::Minimized) {
      mainForm_->SetWindowState(wsMinimized);
    }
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
  if (mainForm_->WindowHandle() != 0 && Platform().Backend != nullptr) {
    Platform().Backend->SetWindowState(mainForm_->WindowHandle(), platform::WindowState::Minimized);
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
  if (Platform().Backend != nullptr) {
    Platform().Backend->PostQuit();
  } else {
    terminated_ = true;
  }
}

bool TApplication::ProcessMessage() {
  platform::Event event;
  if (waiting_) {
    event = *waiting_;
    waiting_.reset();
  } else if (Platform().Backend == nullptr || !Platform().Backend->PeekEvent(event)) {
    return false;
  }
  if (event.Type == platform::Event::Kind::Quit) {
    terminated_ = true;
  } else {
    Dispatch(event);
  }
  return true;
}

// Nothing is waiting: paint, then wait for the next event without taking
// it, so that the loop's next turn handles it.
void TApplication::Idle() {
  PaintPending();
  platform::IWindowBackend* backend = Platform().Backend;
  platform::Event event;
  if (backend == nullptr || !backend->WaitEvent(event)) {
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
  platform::IWindowBackend* backend = Platform().Backend;
  if (backend == nullptr) return 0;
  platform::TimerId timer = backend->StartTimer(intervalMs);
  timers_[timer] = std::move(callback);
  return timer;
}

void TApplication::KillTimer(platform::TimerId timer) {
  if (timers_.erase(timer) == 0) return;
  if (platform::IWindowBackend* backend = Platform().Backend) backend->StopTimer(timer);
}

// --- Hints ---

namespace {

// ShowHint as it applies: a control with ParentShowHint follows its parent.
bool EffectiveShowHint(const TControl* control) {
  while (control->GetParentShowHint() && control->GetParent() != nullptr) {
    control = control->GetParent();
  }
  return control->GetShowHint();
}

// The control whose hint shows for the control under the pointer: the
// nearest one, itself or a parent, that shows hints.
TControl* FindHintControl(TControl* control) {
  while (control != nullptr && !EffectiveShowHint(control)) control = control->GetParent();
  if (control != nullptr && control->ComponentState.Contains(csDesigning)) return nullptr;
  return control;
}

// The hint text: the control's own, or the nearest parent's.
std::string HintOf(const TControl* control) {
  for (; control != nullptr; control = control->GetParent()) {
    if (!control->GetHint().empty()) return control->GetHint();
  }
  return {};
}

// How far below the pointer's hot spot a hint starts: the height of the
// usual arrow pointer, so that the pointer does not cover the text.
constexpr int kCursorHeightMargin = 20;

}  // namespace

void TApplication::SetShowHint(bool value) {
  if (value == showHint_) return;
  showHint_ = value;
  if (!value) CancelHint();
}

void TApplication::HintMouseMessage(TControl* control, TPoint screenPos) {
  hintCursorPos_ = screenPos;
  TControl* hintControl = showHint_ ? FindHintControl(control) : nullptr;
  if (hintControl == nullptr) {
    CancelHint();
    return;
  }
  if (hintControl == hintControl_) return;
  // From one hint straight to the next the wait is short.
  int pause = hintActive_ ? hintShortPause_ : hintPause_;
  StopHintTimer();
  SetHintControl(hintControl);
  if (pause <= 0) {
    ActivateHint();
  } else {
    StartHintTimer(pause, true);
  }
}

void TApplication::CancelHint() {
  if (hintControl_ == nullptr && !hintActive_ && hintTimer_ == 0) return;
  HideHint();
  SetHintControl(nullptr);
}

void TApplication::HideHint() {
  StopHintTimer();
  if (hintWindow_ != nullptr) hintWindow_->ReleaseHandle();
  hintActive_ = false;
}

void TApplication::SetHintControl(TControl* control) {
  if (control == hintControl_) return;
  if (hintControl_ != nullptr) hintControl_->RemoveFreeNotification(this);
  hintControl_ = control;
  // The control may go away while its hint waits or shows.
  if (control != nullptr) control->FreeNotification(this);
}

void TApplication::StartHintTimer(int ms, bool show) {
  StopHintTimer();
  hintTimerShows_ = show;
  hintTimer_ = SetTimer(static_cast<std::uint32_t>(ms), [this] { HintTimerExpired(); });
}

void TApplication::StopHintTimer() {
  if (hintTimer_ == 0) return;
  KillTimer(hintTimer_);
  hintTimer_ = 0;
}

void TApplication::HintTimerExpired() {
  bool show = hintTimerShows_;
  StopHintTimer();
  if (show) {
    ActivateHint();
  } else {
    // The control keeps its place: its hint comes back only after the
    // pointer has left it.
    HideHint();
  }
}

void TApplication::ActivateHint() {
  std::string text = hintControl_ != nullptr ? GetShortHint(HintOf(hintControl_)) : std::string();
  if (text.empty()) {
    HideHint();
    return;
  }
  if (hintWindow_ == nullptr) hintWindow_ = std::make_unique<THintWindow>(nullptr);
  platform::IWindowBackend* backend = Platform().Backend;
  int maxWidth = backend != nullptr ? backend->PrimaryScreenBounds().Width() : 0;
  if (maxWidth <= 0) maxWidth = 1 << 16;
  TRect rect = hintWindow_->CalcHintRect(maxWidth, text);
  rect = rect.Offset(hintCursorPos_.X, hintCursorPos_.Y + kCursorHeightMargin);
  hintWindow_->ActivateHint(rect, text);
  hintActive_ = true;
  if (hintHidePause_ > 0) StartHintTimer(hintHidePause_, false);
}
