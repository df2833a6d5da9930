#pragma once
// TInputRouter: takes the pointer and key events of one form's window to
// the form's controls. It is the one place that knows who gets the mouse
// (the capture holder, else the control under the pointer) and who gets the
// keys (the focused control).
//
// An event goes to the control holding the capture, or else to the enabled
// control under the pointer. A press within the system's double-click time
// and distance of the one before, with the same button, is the second press
// of a double click. Entering and leaving are told with CM_MOUSEENTER and
// CM_MOUSELEAVE; while a control holds the capture, only it hears of them,
// and once the capture ends the control under the pointer hears its enter.
// So every control hears enter and leave in turn, an enter first.
//
// A press ends without a click (CM_CANCELMODE to the capture holder) when
// the system takes the capture away, and when a move or another press shows
// that the button went up where this form could not hear it.
//
// Keys: a key goes to the focused control first; one it leaves is the
// form's: Tab and Shift+Tab, Right and Left move the focus along the focus
// order (wrapping; from no focus, to the first or the last), Home and End
// to the first and the last; a key named by a control's AccessibleKey (a
// letter in either case, or "Escape") clicks that control at once. A
// repeating key never clicks. Focus cues show from the first key and hide
// again at the next press of a mouse button.

#include <cstdint>
#include <vector>

#include "graphics/Types.h"
#include "platform/WindowBackend.h"

class TControl;
class TForm;
struct TKeyEvent;

class TInputRouter {
 public:
  explicit TInputRouter(TForm& form) : form_(form) {}
  TInputRouter(const TInputRouter&) = delete;
  TInputRouter& operator=(const TInputRouter&) = delete;

  // A move, press or release in the form's window.
  void Dispatch(const platform::Event& event);
  // The pointer left the form's window.
  void PointerLeft();
  // The system ended the window's capture without the form asking.
  void CaptureLost();
  // Finds the control under the pointer anew: sends leave and enter, and
  // gives the window the pointer shape that applies there.
  void Update();
  // The control under the pointer, disabled ones included; null when the
  // pointer is outside the form.
  TControl* MouseControl() const { return mouseControl_; }
  // A control left the form's tree: forget references to it. One that
  // heard its enter hears its leave, unless it or its form is going away.
  void ControlRemoved(TControl* control);

  // Keyboard focus (file comment). SetFocus gives `control` the focus (null:
  // none); false when it cannot take it.
  TControl* FocusedControl() const { return focused_; }
  bool SetFocus(TControl* control);
  // The controls with TabStop, in focus order, those that cannot take the
  // focus now included.
  std::vector<TControl*> TabStops() const;
  bool FocusCuesShown() const { return cuesShown_; }
  // Shows or hides the focus cues, repainting the focused control.
  void ShowFocusCues(bool shown);
  // A key went down or up in the form's window.
  void KeyDown(const platform::Event& event);
  void KeyUp(const platform::Event& event);
  // The window lost the keyboard focus: a key held on a control is let go
  // without a click.
  void WindowFocusLost();

 private:
  // The tab stops that can take the focus now, in focus order.
  std::vector<TControl*> FocusableTabStops() const;
  // Moves the focus `step` places along the focusable tab stops (wrapping),
  // or to the first (`step` 0 from the start) or the last.
  void MoveFocus(int step);
  void FocusEnd(bool last);
  // Clicks the control whose AccessibleKey the key is; false for none.
  bool PressKeyBinding(const TKeyEvent& key);
  bool IsDoubleClick(const platform::Event& event);
  // Finds the control under the pointer, and returns the one that is to
  // have heard its enter: that control, unless another holds the capture.
  TControl* FindEntered();

  TForm& form_;
  TControl* mouseControl_ = nullptr;
  // The control that heard its enter and has not yet heard its leave.
  TControl* entered_ = nullptr;
  TPoint lastPointer_{-1, -1};
  bool pointerInside_ = false;
  TControl* focused_ = nullptr;
  bool cuesShown_ = false;
  // The last press, for recognising the second press of a double click.
  struct {
    bool valid = false;
    platform::MouseButton button = platform::MouseButton::Left;
    std::uint32_t time = 0;
    int x = 0;
    int y = 0;
  } lastPress_;
};
