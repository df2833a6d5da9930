#pragma once
// TControl: a visual element with bounds in its parent, a font and colour
// that may follow the parent's, mouse handling and messages.
//
// Mouse input reaches a control through its form, which finds the control
// under the pointer (or the one holding the capture) and calls the handlers
// below in the classic order: press → capture, MouseDown; release → Click
// when the press was a click and the pointer is still over the control,
// then MouseUp; the second press of a double click → DblClick, then
// MouseDown with ssDouble.
//
// A control can follow an action (Action): through its action link it takes
// the action's caption, enabled state, hint, visibility and click handler
// (ActionChange), and a click executes the action unless the control has a
// click handler other than the action's. A subclass widens what it takes by
// overriding ActionChange, and the link's kind by GetActionLinkClass.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/Component.h"
#include "framework/FormHost.h"
#include "framework/GraphicsClasses.h"
#include "framework/Messages.h"
#include "framework/SizeConstraints.h"
#include "graphics/Canvas.h"
#include "graphics/Color.h"
#include "graphics/Set.h"
#include "graphics/Types.h"
#include "platform/Accessibility.h"
#include "platform/WindowBackend.h"

class TWinControl;
class TForm;
class TControl;
class TBasicAction;
class TControlActionLink;

// Creates a control's action link of a given class, its client assigned.
using TControlActionLinkClass = std::unique_ptr<TControlActionLink> (*)(TControl* client);

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
const EnumInfo& GetEnumInfo(TAlign*);

enum TAnchorKind : std::uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
const EnumInfo& GetEnumInfo(TAnchorKind*);

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
const EnumInfo& GetEnumInfo(TAlignment*);

enum TDragKind : std::uint8_t { dkDrag, dkDock };
const EnumInfo& GetEnumInfo(TDragKind*);

enum TDragMode : std::uint8_t { dmManual, dmAutomatic };
const EnumInfo& GetEnumInfo(TDragMode*);

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
const EnumInfo& GetEnumInfo(TMouseButton*);

enum TShiftStateItem : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

// A key that went down or up in a form's window, as its focused control
// hears it.
struct TKeyEvent {
  platform::Key Key = platform::Key::None;
  char32_t Char = 0;  // the character the key types, 0 for none
  TShiftState Shift;
  bool Repeat = false;  // the key is held down and repeating

  // Neither Ctrl nor Alt is held: the key is the window's own, not a
  // command's.
  bool Plain() const { return !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt); }
  // Enter or Space, plain: the keys that press a focused button.
  bool Presses() const {
    return Plain() && (Key == platform::Key::Enter || Key == platform::Key::Space);
  }
};

enum THelpType : std::uint8_t { htKeyword, htContext };
const EnumInfo& GetEnumInfo(THelpType*);

enum TBiDiMode : std::uint8_t {
  bdLeftToRight,
  bdRightToLeft,
  bdRightToLeftNoAlign,
  bdRightToLeftReadingOnly
};
const EnumInfo& GetEnumInfo(TBiDiMode*);

// Pointer shapes, with the classic numbers.
using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
const IdentMap& CursorIdents();

enum TControlStyleItem : std::uint8_t {
  csAcceptsControls,
  csCaptureMouse,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents,
  csParentBackground,
};
using TControlStyle = TSet<TControlStyleItem>;

enum TControlStateItem : std::uint8_t {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking,
};
using TControlState = TSet<TControlStateItem>;

// The farthest place and the largest size a control holds: sums of places
// and sizes stay far from overflowing int, and a size stays within what a
// bitmap may be (16384 on a side).
inline constexpr int kMaxControlPosition = 1 << 20;
inline constexpr int kMaxControlSize = 16384;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Parent and placement.
  TWinControl* GetParent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  void SetParentComponent(TComponent* parent) override;
  // The form this control lies on, or null.
  TForm* GetParentForm() const;
  // What the control asks of the form it lies on; null off a form.
  IFormHost* FormHost() const;

  int GetLeft() const { return left_; }
  int GetTop() const { return top_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
  void SetTop(int value) { SetBounds(left_, value, width_, height_); }
  void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
  void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  virtual TRect GetClientRect() const { return {0, 0, width_, height_}; }
  // Where the client area's top-left corner lies within the control's
  // bounds: the width of a frame around it, none by default. Children and
  // mouse coordinates count from the client area's corner.
  virtual TPoint ClientOffset() const { return {0, 0}; }
  int ClientWidth() const { return GetClientRect().Width(); }
  int ClientHeight() const { return GetClientRect().Height(); }
  // Control coordinates to the coordinates of its form's client area.
  TPoint ClientToForm(TPoint point) const;

  TAlign GetAlign() const { return align_; }
  void SetAlign(TAlign align);
  TAnchors GetAnchors() const { return anchors_; }
  void SetAnchors(TAnchors anchors);

  bool GetVisible() const { return visible_; }
  virtual void SetVisible(bool visible);
  // Visible, and every parent up to a shown form visible too.
  bool Showing() const;
  // This control, or a control it lies on, is being destroyed.
  bool GoingAway() const;
  bool GetEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  // Text, hint and pointer.
  const std::string& GetText() const { return text_; }
  void SetText(const std::string& text);
  const std::string& GetCaption() const { return text_; }
  void SetCaption(const std::string& text) { SetText(text); }
  const std::string& GetHint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  bool GetShowHint() const { return showHint_; }
  void SetShowHint(bool value);
  bool GetParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool value);
  TCursor GetCursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  THelpType GetHelpType() const { return helpType_; }
  void SetHelpType(THelpType value) { helpType_ = value; }
  const std::string& GetHelpKeyword() const { return helpKeyword_; }
  void SetHelpKeyword(const std::string& value) { helpKeyword_ = value; }
  int GetHelpContext() const { return helpContext_; }
  void SetHelpContext(int value) { helpContext_ = value; }

  // Colour and font, optionally taken from the parent.
  TColor GetColor() const { return color_; }
  void SetColor(TColor color);
  bool GetParentColor() const { return parentColor_; }
  void SetParentColor(bool value);
  TFont* GetFont() { return &font_; }
  const TFont& Font() const { return font_; }
  bool GetParentFont() const { return parentFont_; }
  void SetParentFont(bool value);
  TBiDiMode GetBiDiMode() const { return biDiMode_; }
  void SetBiDiMode(TBiDiMode value) { biDiMode_ = value; }
  bool GetParentBiDiMode() const { return parentBiDiMode_; }
  void SetParentBiDiMode(bool value) { parentBiDiMode_ = value; }
  bool UseRightToLeftAlignment() const { return biDiMode_ == bdRightToLeft; }
  bool UseRightToLeftReading() const { return biDiMode_ != bdLeftToRight; }

  // Stored for layouts; no control here drags, docks, pops up a menu or
  // applies size constraints.
  TCursor GetDragCursor() const { return dragCursor_; }
  void SetDragCursor(TCursor value) { dragCursor_ = value; }
  TDragKind GetDragKind() const { return dragKind_; }
  void SetDragKind(TDragKind value) { dragKind_ = value; }
  TDragMode GetDragMode() const { return dragMode_; }
  void SetDragMode(TDragMode value) { dragMode_ = value; }
  TSizeConstraints* GetConstraints() { return &constraints_; }
  TComponent* GetPopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TComponent* value);

  TControlStyle ControlStyle;
  TControlState ControlState;

  // Events.
  TNotifyEvent GetOnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }
  TNotifyEvent GetOnDblClick() const { return onDblClick_; }
  void SetOnDblClick(TNotifyEvent handler) { onDblClick_ = std::move(handler); }
  TNotifyEvent GetOnResize() const { return onResize_; }
  void SetOnResize(TNotifyEvent handler) { onResize_ = std::move(handler); }
  TNotifyEvent GetOnMouseEnter() const { return onMouseEnter_; }
  void SetOnMouseEnter(TNotifyEvent handler) { onMouseEnter_ = std::move(handler); }
  TNotifyEvent GetOnMouseLeave() const { return onMouseLeave_; }
  void SetOnMouseLeave(TNotifyEvent handler) { onMouseLeave_ = std::move(handler); }
  using TMouseEvent = std::function<void(TObject*, TMouseButton, TShiftState, int, int)>;
  using TMouseMoveEvent = std::function<void(TObject*, TShiftState, int, int)>;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  // Events that are stored for layouts and never raised here.
  template <TNotifyEvent TControl::*Field>
  TNotifyEvent GetEvent() const {
    return this->*Field;
  }
  template <TNotifyEvent TControl::*Field>
  void SetEvent(TNotifyEvent handler) {
    this->*Field = std::move(handler);
  }
  TNotifyEvent OnContextPopup;
  TNotifyEvent OnDragDrop;
  TNotifyEvent OnDragOver;
  TNotifyEvent OnEndDock;
  TNotifyEvent OnEndDrag;
  TNotifyEvent OnStartDock;
  TNotifyEvent OnStartDrag;
  // The same events as a layout binds them, to handlers of the notify-event
  // shape that receive the sender only.
  TNotifyEvent GetOnMouseDownHandler() const { return onMouseDownHandler_; }
  void SetOnMouseDownHandler(TNotifyEvent handler);
  TNotifyEvent GetOnMouseMoveHandler() const { return onMouseMoveHandler_; }
  void SetOnMouseMoveHandler(TNotifyEvent handler);
  TNotifyEvent GetOnMouseUpHandler() const { return onMouseUpHandler_; }
  void SetOnMouseUpHandler(TNotifyEvent handler);

  // The action the control follows, or null (file comment).
  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* action);
  TControlActionLink* ActionLink() const { return actionLink_.get(); }

  // Keyboard focus, kept by the form's input router. A control takes part
  // in the form's focus order when TabStop is set; siblings go by TabOrder
  // (-1, the default, after the numbered ones), each windowed control's
  // children where it stands. CanFocus: it and every control it lies on are
  // enabled and, up to the form, visible.
  bool GetTabStop() const { return tabStop_; }
  void SetTabStop(bool value) { tabStop_ = value; }
  int GetTabOrder() const { return tabOrder_; }
  void SetTabOrder(int value) { tabOrder_ = value; }
  bool CanFocus() const;
  bool Focused() const;
  // Takes the focus when it can (CM_ENTER to it, CM_EXIT to the one before).
  void SetFocus();
  // Focused, and the form shows focus cues: draw the focus rectangle.
  bool ShowsFocusCue() const;
  // A key for the focused control; true when the control used it.
  virtual bool KeyDown(const TKeyEvent& /*key*/) { return false; }
  virtual bool KeyUp(const TKeyEvent& /*key*/) { return false; }
  // What a click does (the handler or the action), for keys and for
  // assistive technology: no press, no pressed look.
  void PerformClick() { Click(); }

  // What assistive technology reads of the control: its name (the one set,
  // else the hint, else the caption), role and the key that acts on it as
  // shown ("L", "Escape"; the form's router presses the control on it).
  std::string AccessibleName() const;
  void SetAccessibleName(const std::string& name) { accessibleName_ = name; }
  const std::string& GetAccessibleKey() const { return accessibleKey_; }
  void SetAccessibleKey(const std::string& key) { accessibleKey_ = key; }
  virtual platform::AccessibleRole AccessibleRole() const {
    return platform::AccessibleRole::PushButton;
  }

  // Messages: Perform hands a message straight to WndProc.
  std::intptr_t Perform(std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam);
  virtual void WndProc(TMessage& message);

  // Painting requests. Invalidate marks the control for the next paint
  // cycle; Update paints what is marked at once; Repaint does both.
  virtual void Invalidate();
  void Update();
  virtual void Repaint();

  // Mouse capture: while held, all mouse input goes to this control.
  bool GetMouseCapture() const;
  void SetMouseCapture(bool value);

  // Called by the form's mouse dispatch; see the file comment.
  void DispatchButtonDown(TMouseButton button, TShiftState shift, int x, int y, bool isDouble);
  void DispatchButtonUp(TMouseButton button, TShiftState shift, int x, int y);
  void DispatchMouseMove(TShiftState shift, int x, int y);

  // Paints the control into its form's buffer: `origin` is where the
  // control's (0, 0) lies in the buffer, `clip` the buffer area to touch.
  virtual void PaintControl(TPixelBuffer& buffer, TPoint origin, const TRect& clip);

  // True when `point`, relative to the control's top-left corner, hits it.
  virtual bool HitTest(TPoint point) const { return TRect{0, 0, width_, height_}.Contains(point); }

 protected:
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  // The click handler, or else the action (file comment).
  virtual void Click();
  virtual void DblClick();
  virtual void Resize();

  // Messages the base handles; overriders call these to keep the default.
  virtual void CMMouseEnter(TMessage& message);
  virtual void CMMouseLeave(TMessage& message);
  // The press this control was holding ended without a release
  // (CM_CANCELMODE): it makes no click. Overriders drop their pressed look.
  virtual void CMCancelMode(TMessage& message);
  // The control got (CM_ENTER) or lost (CM_EXIT) the keyboard focus; the
  // base repaints it for the focus cue.
  virtual void CMEnter(TMessage& message);
  virtual void CMExit(TMessage& message);
  virtual void FontChanged();
  virtual void TextChanged() { Invalidate(); }
  virtual void ColorChanged() { Invalidate(); }
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();
  virtual void VisibleChanging() {}

  // Drops the action or popup menu when it goes away.
  void Notification(TComponent* component, TOperation operation) override;
  virtual TControlActionLinkClass GetActionLinkClass() const;
  // Takes the action's caption, enabled state, hint, visibility and
  // handler; with `checkDefaults` only where the control still has defaults.
  virtual void ActionChange(TObject* sender, bool checkDefaults);

  // The form-relative rectangle the control occupies.
  TRect FormRect() const;
  bool Reading() const { return ComponentState.Contains(csReading); }

 private:
  friend class TWinControl;
  void OnFontChange(TObject*);
  void DoActionChange(TObject* sender);

  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  TAlign align_ = alNone;
  TAnchors anchors_{akLeft, akTop};
  bool visible_ = true;
  bool enabled_ = true;
  std::string text_;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TCursor cursor_ = crDefault;
  THelpType helpType_ = htContext;
  std::string helpKeyword_;
  int helpContext_ = 0;
  TColor color_ = clWindow;
  bool parentColor_ = false;
  TFont font_;
  bool parentFont_ = true;
  bool updatingFromParent_ = false;
  TBiDiMode biDiMode_ = bdLeftToRight;
  bool parentBiDiMode_ = true;
  TCursor dragCursor_ = crDrag;
  TDragKind dragKind_ = dkDrag;
  TDragMode dragMode_ = dmManual;
  TSizeConstraints constraints_;
  TComponent* popupMenu_ = nullptr;
  bool tabStop_ = false;
  int tabOrder_ = -1;
  std::string accessibleName_;
  std::string accessibleKey_;
  TNotifyEvent onClick_;
  TNotifyEvent onDblClick_;
  TNotifyEvent onResize_;
  TNotifyEvent onMouseEnter_;
  TNotifyEvent onMouseLeave_;
  TNotifyEvent onMouseDownHandler_;
  TNotifyEvent onMouseMoveHandler_;
  TNotifyEvent onMouseUpHandler_;
  std::unique_ptr<TControlActionLink> actionLink_;
};

// A control without a window of its own that paints on its parent.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner) : TControl(owner) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Bound to the form's buffer while the control paints.
  TCanvas Canvas;
  void PaintControl(TPixelBuffer& buffer, TPoint origin, const TRect& clip) override;

 protected:
  virtual void Paint() {}
};
