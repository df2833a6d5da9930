/*
 * Implements the base visual control: placement within a parent, properties that can follow the
 * parent or an action, message dispatch, mouse handling and repaint requests. Setters store a
 * value and then either send a CM_ message through Perform to WndProc, whose virtual handlers
 * react, or call Invalidate, which passes the control's rectangle to the form host found at the
 * top of the parent chain. Mouse input enters through the Dispatch methods, which keep the capture
 * and the csClicked state before calling the overridable MouseDown, MouseUp and Click. The parent,
 * popup menu and action are held by plain pointer or through the action link, so the destructor
 * and Notification must let go of them in time.
 */
#include "framework/Control.h"

#include "framework/Actions.h"
#include "framework/Form.h"
#include "framework/Mouse.h"
#include "framework/WinControl.h"

// The pointer parameter only selects the overload and is not read, here and in the functions
// below. The names must stand in the order of the enumerators in the header, so a new enumerator
// needs its name at the same position.
const EnumInfo& GetEnumInfo(TAlign*) {
  static const EnumInfo info{
      "TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}};
  return info;
}

const EnumInfo& GetEnumInfo(TAnchorKind*) {
  static const EnumInfo info{"TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"}};
  return info;
}

const EnumInfo& GetEnumInfo(TAlignment*) {
  static const EnumInfo info{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
  return info;
}

const EnumInfo& GetEnumInfo(TDragKind*) {
  static const EnumInfo info{"TDragKind", {"dkDrag", "dkDock"}};
  return info;
}

const EnumInfo& GetEnumInfo(TDragMode*) {
  static const EnumInfo info{"TDragMode", {"dmManual", "dmAutomatic"}};
  return info;
}

const EnumInfo& GetEnumInfo(TMouseButton*) {
  static const EnumInfo info{"TMouseButton", {"mbLeft", "mbRight", "mbMiddle"}};
  return info;
}

const EnumInfo& GetEnumInfo(THelpType*) {
  static const EnumInfo info{"THelpType", {"htKeyword", "htContext"}};
  return info;
}

const EnumInfo& GetEnumInfo(TBiDiMode*) {
  static const EnumInfo info{
      "TBiDiMode",
      {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"}};
  return info;
}

// Each name is paired with its constant because the numbers are negative and have a gap (crIBeam
// is -4, crSizeNESW is -6), so a position in a list could not stand for the value.
const IdentMap& CursorIdents() {
  static const IdentMap idents{{
      {"crDefault", crDefault},     {"crNone", crNone},           {"crArrow", crArrow},
      {"crCross", crCross},         {"crIBeam", crIBeam},         {"crSizeNESW", crSizeNESW},
      {"crSizeNS", crSizeNS},       {"crSizeNWSE", crSizeNWSE},   {"crSizeWE", crSizeWE},
      {"crUpArrow", crUpArrow},     {"crHourGlass", crHourGlass}, {"crDrag", crDrag},
      {"crNoDrop", crNoDrop},       {"crHSplit", crHSplit},       {"crVSplit", crVSplit},
      {"crMultiDrag", crMultiDrag}, {"crSQLWait", crSQLWait},     {"crNo", crNo},
      {"crAppStart", crAppStart},   {"crHelp", crHelp},           {"crHandPoint", crHandPoint},
      {"crSizeAll", crSizeAll},
  }};
  return idents;
}

// The ranges here are the only place these limits are given: SetBounds itself stores whatever it
// receives. The defaults passed with Cursor, Hint and the help properties must agree with the
// initial values of the fields in the header.
const TClassInfo& TControl::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TControl>("TControl", &TComponent::StaticClass())
          .Property<&TControl::GetLeft, &TControl::SetLeft>("Left")
          .Property<&TControl::GetTop, &TControl::SetTop>("Top")
          .Property<&TControl::GetWidth, &TControl::SetWidth>("Width")
          .Property<&TControl::GetHeight, &TControl::SetHeight>("Height")
          .Range("Left", -kMaxControlPosition, kMaxControlPosition)
          .Range("Top", -kMaxControlPosition, kMaxControlPosition)
          .Range("Width", 0, kMaxControlSize)
          .Range("Height", 0, kMaxControlSize)
          .Property<&TControl::GetCursor, &TControl::SetCursor>("Cursor", crDefault,
                                                                &CursorIdents())
          .Property<&TControl::GetHint, &TControl::SetHint>("Hint", std::string())
          .Property<&TControl::GetHelpType, &TControl::SetHelpType>("HelpType", htContext)
          .Property<&TControl::GetHelpKeyword, &TControl::SetHelpKeyword>("HelpKeyword",
                                                                          std::string())
          .Property<&TControl::GetHelpContext, &TControl::SetHelpContext>("HelpContext", 0)
          .Build();
  return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner) {
  ControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  // Edits made directly on the font come back through this callback, which is how the control
  // learns that it must repaint and stop following its parent's font.
  font_.OnChange = TNotifyEvent([this](TObject* sender) { OnFontChange(sender); });
}

TControl::~TControl() {
  BeginDestroy();
  actionLink_.reset();
  // The capture is a plain pointer kept outside the control, so it would be left pointing at a
  // destroyed object.
  if (GetCaptureControl() == this) SetCaptureControl(nullptr);
  if (parent_ != nullptr) parent_->RemoveControl(this);
}

void TControl::SetParentComponent(TComponent* parent) {
  // A null parent or one that is not a TWinControl is ignored, leaving the present parent in
  // place.
  if (parent != nullptr && parent->Is<TWinControl>()) SetParent(static_cast<TWinControl*>(parent));
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw EComponentError("A control cannot be its own parent");
  // The control leaves its old parent before it enters the new one, so it is never a child of
  // both. No code in TControl writes parent_; that is left to TWinControl, a friend.
  if (parent_ != nullptr) parent_->RemoveControl(this);
  if (parent != nullptr) {
    parent->InsertControl(this);
    // This has to follow InsertControl, since both ParentFontChanged and ParentColorChanged return
    // at once while parent_ is null.
    if (parentFont_) ParentFontChanged();
    if (parentColor_) ParentColorChanged();
  }
}

// Only the topmost control is tested, so a form lying on another control is passed over in favour
// of the root. A form without a parent returns itself.
TForm* TControl::GetParentForm() const {
  const TControl* control = this;
  while (control->parent_ != nullptr) control = control->parent_;
  return control->Is<TForm>() ? const_cast<TForm*>(static_cast<const TForm*>(control)) : nullptr;
}

IFormHost* TControl::FormHost() const {
  const TControl* control = this;
  while (control->parent_ != nullptr) control = control->parent_;
  return control->Is<TWinControl>()
             ? const_cast<TWinControl*>(static_cast<const TWinControl*>(control))->AsFormHost()
             : nullptr;
}

bool TControl::CanFocus() const {
  if (FormHost() == nullptr) return false;
  // A form not yet shown may have its focused control already, as it
  // will show it.
  for (const TControl* c = this; c != nullptr; c = c->parent_) {
    // The topmost control is excused from being visible but not from being enabled. A button on a
    // hidden form can therefore take the focus, while one on a disabled form or a hidden panel
    // cannot.
    if ((!c->visible_ && c->parent_ != nullptr) || !c->enabled_) return false;
  }
  return true;
}

bool TControl::Focused() const {
  IFormHost* host = FormHost();
  return host != nullptr && host->FocusedControl() == this;
}

void TControl::SetFocus() {
  if (IFormHost* host = FormHost()) host->FocusControl(this);
}

bool TControl::ShowsFocusCue() const {
  IFormHost* host = FormHost();
  return host != nullptr && host->FocusedControl() == this && host->FocusCuesShown();
}

std::string TControl::AccessibleName() const {
  if (!accessibleName_.empty()) return accessibleName_;
  return !hint_.empty() ? hint_ : text_;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // Invalidate works from the current fields, so it is called once before and once after they
  // change. Moving a control 20 wide from left 10 to left 50 marks 10 to 30, which must be
  // uncovered, and then 50 to 70.
  Invalidate();
  bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
  // Realigning may set this control's bounds again; the equality test at the top ends that
  // exchange once the layout gives the same numbers.
  if (parent_ != nullptr && align_ != alNone) parent_->Realign();
  // Only a change of width or height raises the resize event, not a plain move.
  if (resized) Resize();
}

// Each step adds a control's place and its parent's client offset; the topmost control's own place
// is left out. With a button at (10, 20) on a panel at (100, 50) that has a frame of 2, on a form
// with no offset, the point (3, 4) becomes (15, 26) and then (115, 76).
TPoint TControl::ClientToForm(TPoint point) const {
  TPoint offset = ClientOffset();
  point.X += offset.X;
  point.Y += offset.Y;
  for (const TControl* c = this; c->parent_ != nullptr; c = c->parent_) {
    TPoint parentOffset = c->parent_->ClientOffset();
    point.X += c->left_ + parentOffset.X;
    point.Y += c->top_ + parentOffset.Y;
  }
  return point;
}

TRect TControl::FormRect() const {
  TPoint offset = ClientOffset();
  // ClientToForm starts from the client corner and adds the control's own offset, so the negative
  // offset cancels it and yields the corner of the outer bounds.
  TPoint origin = ClientToForm({-offset.X, -offset.Y});
  return Bounds(origin.X, origin.Y, width_, height_);
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  if (parent_ != nullptr) parent_->Realign();
}

void TControl::SetAnchors(TAnchors anchors) {
  // Anchors are only stored; unlike SetAlign, this does not realign the parent.
  anchors_ = anchors;
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  VisibleChanging();
  // Invalidate does nothing for a hidden control, so the area is marked before hiding but after
  // showing. In any other order the screen would keep the old picture.
  if (!visible) Invalidate();
  visible_ = visible;
  if (visible) Invalidate();
  if (!visible) CancelCaptureWithin(this);
  if (parent_ != nullptr) parent_->Realign();
}

// Unlike CanFocus, this counts the topmost control's own visibility too.
bool TControl::Showing() const {
  if (!visible_) return false;
  if (parent_ != nullptr) return parent_->Showing();
  return true;
}

bool TControl::GoingAway() const {
  for (const TControl* c = this; c != nullptr; c = c->parent_) {
    if (c->ComponentState.Contains(csDestroying)) return true;
  }
  return false;
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled) CancelCaptureWithin(this);
  // The field is already updated, so handlers read the new state. WndProc below has no case for
  // this message; it is there for overriders.
  Perform(CM_ENABLEDCHANGED, 0, 0);
  Invalidate();
}

void TControl::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetShowHint(bool value) {
  // Setting the value directly ends following the parent, even when the value is unchanged.
  showHint_ = value;
  parentShowHint_ = false;
}

void TControl::SetParentShowHint(bool value) {
  parentShowHint_ = value;
  // The parent's value is copied once, at this moment. Turning the flag off keeps the value last
  // held.
  if (value && parent_ != nullptr) showHint_ = parent_->GetShowHint();
}

void TControl::SetPopupMenu(TComponent* value) {
  if (value == popupMenu_) return;
  // The notification moves from the old menu to the new one, so that Notification can clear
  // popupMenu_ when the menu is removed.
  if (popupMenu_ != nullptr) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = value;
  if (popupMenu_ != nullptr) popupMenu_->FreeNotification(this);
}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
}

void TControl::SetColor(TColor color) {
  if (color != color_) {
    color_ = color;
    Perform(CM_COLORCHANGED, 0, 0);
  }
  // This stands outside the comparison on purpose: choosing a colour equal to the present one
  // still detaches the control from its parent's colour. Only a colour arriving through
  // ParentColorChanged leaves the link intact.
  if (!updatingFromParent_) parentColor_ = false;
}

void TControl::SetParentColor(bool value) {
  if (value == parentColor_) return;
  parentColor_ = value;
  if (value && parent_ != nullptr) ParentColorChanged();
}

void TControl::SetParentFont(bool value) {
  if (value == parentFont_) return;
  parentFont_ = value;
  if (value && parent_ != nullptr) ParentFontChanged();
}

void TControl::OnFontChange(TObject*) {
  // A font change counts as the control's own choice unless ParentFontChanged is copying the
  // parent's font at that moment.
  if (!updatingFromParent_) parentFont_ = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::FontChanged() {
  Invalidate();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || parent_ == nullptr) return;
  // Without this flag the copy would look like an edit made on the control, OnFontChange would
  // clear parentFont_, and the control would follow its parent only once.
  updatingFromParent_ = true;
  font_.Assign(parent_->Font());
  updatingFromParent_ = false;
}

void TControl::ParentColorChanged() {
  if (!parentColor_ || parent_ == nullptr) return;
  updatingFromParent_ = true;
  SetColor(parent_->GetColor());
  updatingFromParent_ = false;
}

// The message is handled before this returns, without a queue. Result starts at 0, which is what
// the caller gets when no handler sets it.
std::intptr_t TControl::Perform(std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam) {
  TMessage message{msg, wParam, lParam, 0};
  WndProc(message);
  return message.Result;
}

// Subclasses that override this should pass on what they don't handle, or the font, colour, text,
// focus and hover reactions below are lost. Unknown messages end here with Result unchanged.
void TControl::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CM_MOUSEENTER:
      CMMouseEnter(message);
      break;
    case CM_MOUSELEAVE:
      CMMouseLeave(message);
      break;
    case CM_CANCELMODE:
      CMCancelMode(message);
      break;
    case CM_ENTER:
      CMEnter(message);
      break;
    case CM_EXIT:
      CMExit(message);
      break;
    case CM_FONTCHANGED:
      FontChanged();
      break;
    case CM_COLORCHANGED:
      ColorChanged();
      break;
    case CM_TEXTCHANGED:
      TextChanged();
      break;
    case CM_PARENTFONTCHANGED:
      ParentFontChanged();
      break;
    case CM_PARENTCOLORCHANGED:
      ParentColorChanged();
      break;
    case wmSysCommand:
      // Only forms act on system commands.
      break;
    default:
      break;
  }
}

// The pointer entered this control, or (LParam set) a child that forwards.
void TControl::CMMouseEnter(TMessage& message) {
  // Each parent is told first and forwards in turn with itself as LParam. For a button on a panel
  // on a form, the panel receives the button and the form receives the panel, but only the button,
  // which got LParam 0, raises its event.
  if (parent_ != nullptr) {
    parent_->Perform(CM_MOUSEENTER, 0, reinterpret_cast<std::intptr_t>(this));
  }
  if (message.LParam == 0 && onMouseEnter_) onMouseEnter_(this);
}

void TControl::CMMouseLeave(TMessage& message) {
  if (parent_ != nullptr) {
    parent_->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<std::intptr_t>(this));
  }
  if (message.LParam == 0 && onMouseLeave_) onMouseLeave_(this);
}

void TControl::CMCancelMode(TMessage&) {
  // DispatchButtonUp clicks only while csClicked is set, so a release that still arrives after
  // this makes no click.
  ControlState.Exclude(csClicked);
}

void TControl::CMEnter(TMessage&) {
  Invalidate();
}

void TControl::CMExit(TMessage&) {
  Invalidate();
}

void TControl::Invalidate() {
  // Only the control's own visibility is tested here, not that of its parents.
  if (!visible_ || ComponentState.Contains(csDestroying)) return;
  if (IFormHost* host = FormHost()) host->InvalidateFormRect(FormRect());
}

void TControl::Update() {
  if (IFormHost* host = FormHost()) host->UpdateWindow();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

bool TControl::GetMouseCapture() const {
  return GetCaptureControl() == this;
}

void TControl::SetMouseCapture(bool value) {
  if (value) {
    SetCaptureControl(this);
  } else if (GetCaptureControl() == this) {
    SetCaptureControl(nullptr);
  }
}

void TControl::DispatchButtonDown(TMouseButton button, TShiftState shift, int x, int y,
                                  bool isDouble) {
  if (button == mbLeft) {
    if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (isDouble) {
      // A double press does not set csClicked, so its release makes no second click. The full
      // sequence is MouseDown, Click, MouseUp, DblClick, MouseDown with ssDouble, MouseUp.
      if (ControlStyle.Contains(csClickEvents)) DblClick();
      shift.Include(ssDouble);
    } else if (ControlStyle.Contains(csClickEvents)) {
      ControlState.Include(csClicked);
    }
  }
  MouseDown(button, shift, x, y);
}

void TControl::DispatchButtonUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    // The capture and the csClicked state are both cleared before Click runs, so a handler that
    // opens another window or pumps messages starts from a finished press.
    if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    if (ControlState.Contains(csClicked)) {
      ControlState.Exclude(csClicked);
      // While captured, the control also hears releases outside itself; one at x = -1, for
      // example, ends the press without a click.
      if (GetClientRect().Contains({x, y})) Click();
    }
  }
  MouseUp(button, shift, x, y);
}

void TControl::DispatchMouseMove(TShiftState shift, int x, int y) {
  // csNoStdEvents silences moves only; presses and releases are dispatched regardless.
  if (!ControlStyle.Contains(csNoStdEvents)) MouseMove(shift, x, y);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::SetOnMouseDownHandler(TNotifyEvent handler) {
  // The original handler is kept because it cannot be recovered from the wrapper stored in
  // OnMouseDown. Setting it replaces any function assigned to OnMouseDown directly.
  onMouseDownHandler_ = handler;
  OnMouseDown = nullptr;
  // An empty handler gets no wrapper, so OnMouseDown stays empty and the test in MouseDown skips
  // it.
  if (handler) {
    OnMouseDown = [handler](TObject* sender, TMouseButton, TShiftState, int, int) {
      handler(sender);
    };
  }
}

void TControl::SetOnMouseMoveHandler(TNotifyEvent handler) {
  onMouseMoveHandler_ = handler;
  OnMouseMove = nullptr;
  if (handler) OnMouseMove = [handler](TObject* sender, TShiftState, int, int) { handler(sender); };
}

void TControl::SetOnMouseUpHandler(TNotifyEvent handler) {
  onMouseUpHandler_ = handler;
  OnMouseUp = nullptr;
  if (handler) {
    OnMouseUp = [handler](TObject* sender, TMouseButton, TShiftState, int, int) {
      handler(sender);
    };
  }
}

void TControl::Click() {
  // Working on a copy lets the handler replace or clear onClick_ while it runs.
  TNotifyEvent onClick = onClick_;
  TBasicAction* action = GetAction();
  // ActionChange copies the action's own handler into onClick_, so the two are often the same; the
  // click then goes through the link and the handler is not called here as well. A different
  // handler runs instead of the action. Without an action, the last branch calls the handler.
  if (onClick && action != nullptr && !onClick.SameHandler(action->GetOnExecute())) {
    onClick(this);
  } else if (!ComponentState.Contains(csDesigning) && actionLink_ != nullptr) {
    actionLink_->Execute(this);
  } else if (onClick) {
    onClick(this);
  }
}

void TControl::DblClick() {
  if (onDblClick_) onDblClick_(this);
}

void TControl::Resize() {
  if (onResize_) onResize_(this);
}

void TControl::PaintControl(TPixelBuffer&, TPoint, const TRect&) {}

// --- Actions ---

TBasicAction* TControl::GetAction() const {
  return actionLink_ != nullptr ? actionLink_->GetAction() : nullptr;
}

void TControl::SetAction(TBasicAction* action) {
  if (action == nullptr) {
    // Dropping the link leaves the caption, hint and other values taken from the action as they
    // are.
    actionLink_.reset();
    ControlStyle.Exclude(csActionClient);
    return;
  }
  ControlStyle.Include(csActionClient);
  // The link is created with the first action and reused when another replaces it, so
  // GetActionLinkClass is consulted only while no link exists.
  if (actionLink_ == nullptr) actionLink_ = GetActionLinkClass()(this);
  actionLink_->SetAction(action);
  actionLink_->OnChange = TNotifyEvent([this](TObject* sender) { DoActionChange(sender); });
  // An action still loading fills in only what the control has at its default; a loaded one
  // overwrites all five properties.
  ActionChange(action, action->ComponentState.Contains(csLoading));
  action->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
  // A going action has already let go of its links.
  if (operation == opRemove && actionLink_ != nullptr &&
      (component == actionLink_->GetAction() || actionLink_->GetAction() == nullptr)) {
    SetAction(nullptr);
  }
}

TControlActionLinkClass TControl::GetActionLinkClass() const {
  return &CreateActionLink<TControlActionLink>;
}

void TControl::DoActionChange(TObject* sender) {
  // Later changes overwrite the control's values without regard to defaults. A sender other than
  // the current action is ignored.
  if (sender != nullptr && sender == GetAction()) ActionChange(sender, false);
}

// A control that shows its name until given a caption (csSetCaption) counts
// a caption equal to its name as a default too.
void TControl::ActionChange(TObject* sender, bool checkDefaults) {
  // A plain TBasicAction changes nothing on the control, though a click can still execute it.
  if (sender == nullptr || !sender->Is<TCustomAction>()) return;
  auto* action = static_cast<TCustomAction*>(sender);
  bool defaultCaption =
      text_.empty() || (ControlStyle.Contains(csSetCaption) && text_ == GetName());
  // With checkDefaults, a control named Button1 whose text is also Button1 takes the action's
  // caption if csSetCaption is set, while one reading Save keeps its own.
  if (!checkDefaults || defaultCaption) SetText(action->GetCaption());
  // Being enabled is the default, so with checkDefaults a control already disabled stays so;
  // visibility below works the same way.
  if (!checkDefaults || enabled_) SetEnabled(action->GetEnabled());
  if (!checkDefaults || hint_.empty()) SetHint(action->GetHint());
  if (!checkDefaults || visible_) SetVisible(action->GetVisible());
  if (!checkDefaults || !onClick_) SetOnClick(action->GetOnExecute());
}

const TClassInfo& TGraphicControl::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TGraphicControl>("TGraphicControl", &TControl::StaticClass()).Build();
  return info;
}

void TGraphicControl::PaintControl(TPixelBuffer& buffer, TPoint origin, const TRect& clip) {
  // The clip arrives in buffer coordinates and is shifted into the control's own: with origin x at
  // 100, a clip from 110 to 130 becomes 10 to 30.
  Canvas.SetTarget(&buffer, origin, clip.Offset(-origin.X, -origin.Y));
  Paint();
  // The buffer belongs to the caller, so the canvas lets go of it after painting; drawing on
  // Canvas is meant for within Paint.
  Canvas.SetTarget(nullptr, {}, {});
}
