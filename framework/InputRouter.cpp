#include "framework/InputRouter.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "framework/Application.h"
#include "framework/Form.h"
#include "framework/Mouse.h"
#include "framework/PlatformServices.h"
#include "framework/Screen.h"
#include "platform/AsciiText.h"

namespace {

TShiftState ShiftFromEvent(const platform::Event& event) {
  TShiftState shift;
  if (event.Shift & platform::kShift) shift.Include(ssShift);
  if (event.Shift & platform::kAlt) shift.Include(ssAlt);
  if (event.Shift & platform::kCtrl) shift.Include(ssCtrl);
  if (event.Shift & platform::kLeftHeld) shift.Include(ssLeft);
  if (event.Shift & platform::kRightHeld) shift.Include(ssRight);
  if (event.Shift & platform::kMiddleHeld) shift.Include(ssMiddle);
  return shift;
}

TMouseButton ButtonFromEvent(const platform::Event& event) {
  switch (event.Button) {
    case platform::MouseButton::Right:
      return mbRight;
    case platform::MouseButton::Middle:
      return mbMiddle;
    default:
      return mbLeft;
  }
}

// Whether `control` can take the mouse: it and every control it lies on,
// its form included, are visible and enabled.
bool TakesMouse(const TControl* control) {
  for (const TControl* c = control; c != nullptr; c = c->GetParent()) {
    if (!c->GetVisible() || !c->GetEnabled()) return false;
  }
  return true;
}

// Whether `control` is `outer` or lies on it.
bool Within(const TControl* control, const TControl* outer) {
  for (const TControl* c = control; c != nullptr; c = c->GetParent()) {
    if (c == outer) return true;
  }
  return false;
}

// Whether the capture holder's press is still held by the look of `event`:
// some button is down besides the one a press brings down.
bool ShowsAButtonHeld(const platform::Event& event) {
  using Kind = platform::Event::Kind;
  std::uint16_t held = platform::kLeftHeld | platform::kRightHeld | platform::kMiddleHeld;
  if (event.Type == Kind::ButtonDown) {
    held &= ~(event.Button == platform::MouseButton::Left    ? platform::kLeftHeld
              : event.Button == platform::MouseButton::Right ? platform::kRightHeld
                                                             : platform::kMiddleHeld);
  }
  return (event.Shift & held) != 0;
}

// The point in `control`'s coordinates of a point in form coordinates.
TPoint FormToControl(const TControl* control, TPoint point) {
  TPoint origin = control->ClientToForm({0, 0});
  return {point.X - origin.X, point.Y - origin.Y};
}

// Appends the tab stops on `parent`, siblings by TabOrder (unnumbered ones
// last, in z-order), each windowed control's own where it stands.
void CollectTabStops(const TWinControl& parent, std::vector<TControl*>& stops) {
  std::vector<TControl*> children = parent.Controls();
  std::stable_sort(children.begin(), children.end(), [](const TControl* a, const TControl* b) {
    auto rank = [](const TControl* c) {
      return c->GetTabOrder() < 0 ? std::numeric_limits<int>::max() : c->GetTabOrder();
    };
    return rank(a) < rank(b);
  });
  for (TControl* child : children) {
    if (child->GetTabStop()) stops.push_back(child);
    if (child->Is<TWinControl>()) CollectTabStops(*static_cast<TWinControl*>(child), stops);
  }
}

TKeyEvent KeyFromEvent(const platform::Event& event) {
  return {event.KeyCode, event.Char, ShiftFromEvent(event), event.Repeat};
}

// Whether `key` is what a control's AccessibleKey names: one letter, either
// case, or the name of a key.
bool IsKeyBinding(const TKeyEvent& key, const std::string& binding) {
  if (binding.empty()) return false;
  if (binding == "Escape") return key.Key == platform::Key::Escape;
  if (binding.size() != 1 || key.Char == 0 || key.Char > 0x7F) return false;
  return platform::AsciiUpper(static_cast<char>(key.Char)) == platform::AsciiUpper(binding[0]);
}

}  // namespace

std::vector<TControl*> TInputRouter::TabStops() const {
  std::vector<TControl*> stops;
  CollectTabStops(form_, stops);
  return stops;
}

bool TInputRouter::SetFocus(TControl* control) {
  if (control == focused_) return true;
  if (control != nullptr && (control->GetParentForm() != &form_ || !control->CanFocus())) {
    return false;
  }
  TControl* old = focused_;
  focused_ = control;
  if (old != nullptr) old->Perform(CM_EXIT, 0, 0);
  // An exit handler may move the focus on; the enter goes to where it is.
  if (focused_ == control && control != nullptr) control->Perform(CM_ENTER, 0, 0);
  form_.FocusChanged();
  return focused_ == control;
}

void TInputRouter::ShowFocusCues(bool shown) {
  if (shown == cuesShown_) return;
  cuesShown_ = shown;
  if (focused_ != nullptr) focused_->Invalidate();
}

std::vector<TControl*> TInputRouter::FocusableTabStops() const {
  std::vector<TControl*> stops = TabStops();
  std::erase_if(stops, [](const TControl* c) { return !c->CanFocus(); });
  return stops;
}

void TInputRouter::MoveFocus(int step) {
  std::vector<TControl*> stops = FocusableTabStops();
  if (stops.empty()) return;
  auto at = std::find(stops.begin(), stops.end(), focused_);
  int count = static_cast<int>(stops.size());
  int index;
  if (at == stops.end()) {
    index = step > 0 ? 0 : count - 1;
  } else {
    index = ((static_cast<int>(at - stops.begin()) + step) % count + count) % count;
  }
  SetFocus(stops[static_cast<std::size_t>(index)]);
}

void TInputRouter::FocusEnd(bool last) {
  std::vector<TControl*> stops = FocusableTabStops();
  if (!stops.empty()) SetFocus(last ? stops.back() : stops.front());
}

bool TInputRouter::PressKeyBinding(const TKeyEvent& key) {
  if (!key.Plain()) return false;
  for (TControl* control : FocusableTabStops()) {
    if (IsKeyBinding(key, control->GetAccessibleKey())) {
      // A held key repeating is the same press.
      if (!key.Repeat) control->PerformClick();
      return true;
    }
  }
  return false;
}

void TInputRouter::KeyDown(const platform::Event& event) {
  using platform::Key;
  TKeyEvent key = KeyFromEvent(event);
  ShowFocusCues(true);
  if (Application != nullptr) Application->CancelHint();
  // A focused control that can no longer take the focus hears no keys.
  if (focused_ != nullptr && !focused_->CanFocus()) SetFocus(nullptr);
  if (focused_ != nullptr && focused_->KeyDown(key)) return;
  bool plain = key.Plain();
  switch (key.Key) {
    case Key::Tab:
      if (plain) MoveFocus(key.Shift.Contains(ssShift) ? -1 : 1);
      return;
    case Key::Right:
      if (plain) MoveFocus(1);
      return;
    case Key::Left:
      if (plain) MoveFocus(-1);
      return;
    case Key::Home:
    case Key::End:
      if (plain) FocusEnd(key.Key == Key::End);
      return;
    default:
      PressKeyBinding(key);
      return;
  }
}

void TInputRouter::KeyUp(const platform::Event& event) {
  if (focused_ != nullptr) focused_->KeyUp(KeyFromEvent(event));
}

void TInputRouter::WindowFocusLost() {
  if (focused_ != nullptr) focused_->Perform(CM_CANCELMODE, 0, 0);
}

void TInputRouter::ControlRemoved(TControl* control) {
  if (Within(focused_, control)) {
    focused_ = nullptr;
    form_.FocusChanged();
  }
  if (Within(mouseControl_, control)) mouseControl_ = nullptr;
  CancelCaptureWithin(control);
  if (!Within(entered_, control)) return;
  TControl* left = entered_;
  entered_ = nullptr;
  // A control being destroyed can no longer run its own handlers.
  if (!left->GoingAway()) left->Perform(CM_MOUSELEAVE, 0, 0);
}

void TInputRouter::CaptureLost() {
  TControl* holder = GetCaptureControl();
  if (holder == nullptr || holder->GetParentForm() != &form_) return;
  CancelCaptureWithin(holder);
  Update();
}

void TInputRouter::PointerLeft() {
  pointerInside_ = false;
  Update();
  if (Application != nullptr) Application->HintMouseMessage(nullptr, {});
}

bool TInputRouter::IsDoubleClick(const platform::Event& event) {
  platform::IWindowBackend* backend = Platform().Backend;
  bool isDouble = false;
  if (lastPress_.valid && lastPress_.button == event.Button) {
    int distance = backend->DoubleClickDistance();
    isDouble = event.TimeMs - lastPress_.time <= backend->DoubleClickTimeMs() &&
               std::abs(event.X - lastPress_.x) <= distance &&
               std::abs(event.Y - lastPress_.y) <= distance;
  }
  // A third press starts over, as the system counts clicks in pairs.
  lastPress_.valid = !isDouble;
  lastPress_.button = event.Button;
  lastPress_.time = event.TimeMs;
  lastPress_.x = event.X;
  lastPress_.y = event.Y;
  return isDouble;
}

void TInputRouter::Dispatch(const platform::Event& event) {
  using Kind = platform::Event::Kind;
  TPoint point{event.X, event.Y};
  lastPointer_ = point;
  pointerInside_ = form_.GetClientRect().Contains(point);
  TControl* target = GetCaptureControl();
  // Controls let go of the capture when they are disabled or hidden; one
  // given it by hand while unable to take the mouse would otherwise swallow
  // every event of the form from now on.
  // A release that went elsewhere (the system moved the capture on before
  // this form could hear of it) ends the holder's press all the same.
  if (target != nullptr && target->GetParentForm() == &form_ &&
      (!TakesMouse(target) || (event.Type != Kind::ButtonUp && !ShowsAButtonHeld(event)))) {
    CancelCaptureWithin(target);
    target = nullptr;
  }
  if (target == nullptr || target->GetParentForm() != &form_) {
    target = pointerInside_ ? form_.FindControlAt(point, false) : nullptr;
  }
  if (target != nullptr && !target->GetEnabled()) target = nullptr;
  // A press ends the hint before the control hears of it, and the focus
  // cue until the keyboard is used again.
  if (event.Type == Kind::ButtonDown) {
    if (Application != nullptr) Application->CancelHint();
    ShowFocusCues(false);
  }
  TShiftState shift = ShiftFromEvent(event);
  bool isDouble = event.Type == Kind::ButtonDown && IsDoubleClick(event);
  if (target != nullptr) {
    TPoint local = FormToControl(target, point);
    if (event.Type == Kind::MouseMove) {
      target->DispatchMouseMove(shift, local.X, local.Y);
    } else if (event.Type == Kind::ButtonDown) {
      bool dbl = isDouble && target->ControlStyle.Contains(csDoubleClicks);
      target->DispatchButtonDown(ButtonFromEvent(event), shift, local.X, local.Y, dbl);
    } else {
      target->DispatchButtonUp(ButtonFromEvent(event), shift, local.X, local.Y);
    }
  }
  Update();
  if (event.Type == Kind::MouseMove && Application != nullptr) {
    Application->HintMouseMessage(mouseControl_,
                                  {form_.GetLeft() + point.X, form_.GetTop() + point.Y});
  }
}

TControl* TInputRouter::FindEntered() {
  mouseControl_ = pointerInside_ ? form_.FindControlAt(lastPointer_, true) : nullptr;
  TControl* capture = GetCaptureControl();
  // While a control holds the capture, only it hears of entering and leaving.
  if (capture != nullptr && capture != mouseControl_) return nullptr;
  return mouseControl_;
}

void TInputRouter::Update() {
  if (FindEntered() != entered_) {
    if (TControl* old = entered_) {
      entered_ = nullptr;
      old->Perform(CM_MOUSELEAVE, 0, 0);
    }
    // A leave handler may change what lies under the pointer, or update the
    // router itself; the enter goes to what is there now, and only once.
    if (entered_ == nullptr) {
      entered_ = FindEntered();
      if (entered_ != nullptr) entered_->Perform(CM_MOUSEENTER, 0, 0);
    }
  }
  if (form_.WindowHandle() == 0) return;
  TCursor cursor = Screen != nullptr ? Screen->GetCursor() : crDefault;
  for (TControl* c = mouseControl_; cursor == crDefault && c != nullptr; c = c->GetParent()) {
    cursor = c->GetCursor();
  }
  Platform().Backend->SetCursor(form_.WindowHandle(), CursorShapeOf(cursor));
}
