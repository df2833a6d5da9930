/*
 * Remembers the one control that holds the mouse capture and passes each change on to the window
 * system, since taking, releasing and cancelling all go through SetCaptureControl.
 */
#include "framework/Mouse.h"

#include "framework/Control.h"
#include "framework/Form.h"
#include "framework/PlatformServices.h"

namespace {
TControl* gCaptureControl = nullptr;
}

TControl* GetCaptureControl() {
  return gCaptureControl;
}

void SetCaptureControl(TControl* control) {
  gCaptureControl = control;
  platform::IWindowBackend* backend = Platform().Backend;
  TForm* form = control != nullptr ? control->GetParentForm() : nullptr;
  // A control without a form window is still remembered as the holder, but the system capture is
  // released.
  if (form != nullptr && form->WindowHandle() != 0) {
    backend->SetCapture(form->WindowHandle());
  } else {
    backend->ReleaseCapture();
  }
}

void ReleaseCapture() {
  SetCaptureControl(nullptr);
}

void CancelCaptureWithin(const TControl* control) {
  TControl* holder = gCaptureControl;
  for (const TControl* c = holder; c != nullptr; c = c->GetParent()) {
    if (c != control) continue;
    // Cleared before the message is sent, so the holder's handler already finds the capture gone.
    SetCaptureControl(nullptr);
    // A control being destroyed can no longer run its own handlers.
    if (!holder->GoingAway()) holder->Perform(CM_CANCELMODE, 0, 0);
    return;
  }
}
