#include "framework/HintController.h"

#include <string>

#include "framework/Application.h"
#include "framework/Control.h"
#include "framework/Form.h"
#include "framework/HintWindow.h"
#include "framework/PlatformServices.h"
#include "platform/Scale.h"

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
// usual arrow pointer at 100 %, so that the pointer does not cover the text.
constexpr int kCursorHeightMargin = 20;

}  // namespace

const TClassInfo& THintController::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<THintController>("THintController", &TComponent::StaticClass()).Build();
  return info;
}

THintController::THintController(TApplication& application)
    : TComponent(nullptr), application_(application) {}

THintController::~THintController() {
  BeginDestroy();
  CancelHint();
  hintWindow_.reset();
}

void THintController::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == hintControl_) {
    hintControl_ = nullptr;
    HideHint();
  }
}

void THintController::SetShowHint(bool value) {
  if (value == showHint_) return;
  showHint_ = value;
  if (!value) CancelHint();
}

void THintController::HintMouseMessage(TControl* control, TPoint screenPos) {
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

void THintController::CancelHint() {
  if (hintControl_ == nullptr && !hintActive_ && hintTimer_ == 0) return;
  HideHint();
  SetHintControl(nullptr);
}

void THintController::HideHint() {
  StopHintTimer();
  if (hintWindow_ != nullptr) hintWindow_->ReleaseHandle();
  hintActive_ = false;
}

void THintController::SetHintControl(TControl* control) {
  if (control == hintControl_) return;
  if (hintControl_ != nullptr) hintControl_->RemoveFreeNotification(this);
  hintControl_ = control;
  // The control may go away while its hint waits or shows.
  if (control != nullptr) control->FreeNotification(this);
}

void THintController::StartHintTimer(int ms, bool show) {
  StopHintTimer();
  hintTimerShows_ = show;
  hintTimer_ =
      application_.SetTimer(static_cast<std::uint32_t>(ms), [this] { HintTimerExpired(); });
}

void THintController::StopHintTimer() {
  if (hintTimer_ == 0) return;
  application_.KillTimer(hintTimer_);
  hintTimer_ = 0;
}

void THintController::HintTimerExpired() {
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

void THintController::ActivateHint() {
  std::string text = hintControl_ != nullptr ? GetShortHint(HintOf(hintControl_)) : std::string();
  if (text.empty()) {
    HideHint();
    return;
  }
  if (hintWindow_ == nullptr) hintWindow_ = std::make_unique<THintWindow>(nullptr);
  // On the form's monitor, at the form's scale.
  TForm* form = hintControl_->GetParentForm();
  platform::Scale scale(form != nullptr ? form->GetPixelsPerInch()
                                        : platform::Scale::kNormalPixelsPerInch);
  TRect monitor = Platform().Backend->MonitorBounds(form != nullptr ? form->WindowHandle() : 0);
  hintWindow_->SetPixelsPerInch(scale.PixelsPerInch());
  hintWindow_->SetMonitor(monitor);
  int maxWidth = monitor.Width();
  if (maxWidth <= 0) maxWidth = 1 << 16;
  TRect rect = hintWindow_->CalcHintRect(maxWidth, text);
  rect = rect.Offset(hintCursorPos_.X, hintCursorPos_.Y + scale.Apply(kCursorHeightMargin));
  hintWindow_->ActivateHint(rect, text);
  hintActive_ = true;
  if (hintHidePause_ > 0) StartHintTimer(hintHidePause_, false);
}
