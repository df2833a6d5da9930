#pragma once
// TMouseRouter: takes the pointer events of one form's window to the form's
// controls.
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

#include <cstdint>

#include "graphics/Types.h"
#include "platform/WindowBackend.h"

class TControl;
class TForm;

class TMouseRouter {
 public:
  explicit TMouseRouter(TForm& form) : form_(form) {}
  TMouseRouter(const TMouseRouter&) = delete;
  TMouseRouter& operator=(const TMouseRouter&) = delete;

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

 private:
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
  // The last press, for recognising the second press of a double click.
  struct {
    bool valid = false;
    platform::MouseButton button = platform::MouseButton::Left;
    std::uint32_t time = 0;
    int x = 0;
    int y = 0;
  } lastPress_;
};
