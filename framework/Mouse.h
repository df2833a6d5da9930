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
