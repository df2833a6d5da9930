#pragma once
// The layout previewer's picture of a layout, which the end-to-end tests
// hold the real window's screenshot against (on Linux and under Wine).

#include <chrono>
#include <filesystem>
#include <string>

#include "graphics/PixelBuffer.h"

namespace e2e {

// Runs `previewer` on `layout` at `factor` (empty: its own, 1) within
// `patience`, with its font cache and its PNG in `directory`, and reads the
// PNG. An empty picture when the previewer failed, with why in `error`.
// With `focus`, the control of that name is drawn with the focus cue.
TPixelBuffer PreviewPicture(const std::string& previewer, const std::string& layout,
                            const std::string& factor, const std::filesystem::path& directory,
                            std::chrono::milliseconds patience, std::string* error,
                            const std::string& focus = "");

}  // namespace e2e
