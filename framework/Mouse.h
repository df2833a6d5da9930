#pragma once
// The application-wide mouse capture: while a control holds it, all mouse
// input goes to that control, wherever the pointer is.

class TControl;

TControl* GetCaptureControl();
// Takes the capture for `control` (its form's window captures the system
// pointer) or, with null, releases it.
void SetCaptureControl(TControl* control);
// Ends any capture, as the system call of the same name does.
void ReleaseCapture();
// Ends the capture when `control` or a control inside it holds it, and with
// it the press the holder was holding: the holder hears CM_CANCELMODE and
// makes no click. For a control that can no longer take the mouse
// (disabled, hidden, or off its form) and for a capture the system took away.
void CancelCaptureWithin(const TControl* control);
