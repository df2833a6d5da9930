#pragma once
// Renders a stored layout whose root is a form (TForm or any registered
// form class) the way the program would show it, without a display and
// without running the form's handlers or its creation code.

#include <string_view>

#include "graphics/PixelBuffer.h"
#include "graphics/Types.h"

struct TPreview {
  TPixelBuffer Pixels;  // the whole form
  TRect ClientArea;     // the part a picture of the form shows
};

// Registers every class the framework, the components and the program
// provide, and draws text with the system's text engine. Throws
// ELayoutError for a layout that does not read, std::runtime_error for a
// root that is not a form or a form without pixels. The form is drawn as on
// a screen of `pixelsPerInch` (96 is 100 %), pictures included. With
// `focus`, the control of that name has the focus and shows its cue, as
// after the keyboard was used (std::runtime_error when the form has no tab
// stop of that name).
TPreview RenderLayout(std::string_view text, int pixelsPerInch = 96, std::string_view focus = {});
