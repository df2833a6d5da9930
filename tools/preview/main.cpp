// quellon-preview [--scale FACTOR] [--focus CONTROL] LAYOUT_FILE OUTPUT.png
//
// Draws the form a stored layout describes and saves its client area as a
// PNG picture; --scale draws it as on a desktop of that scale (1, 1.25,
// 1.5, 2, 3, ... up to 8), as QUELLON_SCALE does for the program; --focus
// draws the named control with the focus cue it shows after a key. Any fault gives one message on
// stderr and exit code 1; wrong usage gives exit code 2.

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/LayoutParser.h"
#include "platform/DesktopScale.h"
#include "tools/preview/PngFile.h"
#include "tools/preview/Preview.h"

namespace {

int Fail(const std::string& message) {
  std::cerr << "quellon-preview: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int pixelsPerInch = platform::Scale::kNormalPixelsPerInch;
  std::string focus;
  bool scaled = false;
  while (args.size() >= 4 && (args[0] == "--scale" || args[0] == "--focus")) {
    if (args[0] == "--scale") {
      std::optional<int> dpi = platform::PixelsPerInchFromScaleFactor(args[1]);
      if (!dpi || scaled) {
        std::cerr << "quellon-preview: --scale takes a factor from 0.5 to 8, such as 1.5, once, "
                     "not \""
                  << args[1] << "\"\n";
        return 2;
      }
      scaled = true;
      pixelsPerInch = *dpi;
    } else {
      if (!focus.empty() || args[1].empty()) {
        std::cerr << "quellon-preview: --focus takes one control's name\n";
        return 2;
      }
      focus = args[1];
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 2) {
    std::cerr << "usage: quellon-preview [--scale FACTOR] [--focus CONTROL] LAYOUT_FILE "
                 "OUTPUT.png\n";
    return 2;
  }
  const std::string layoutPath = args[0];
  const std::string outputPath = args[1];

  std::error_code ignored;
  if (std::filesystem::is_directory(layoutPath, ignored)) {
    return Fail("cannot read " + layoutPath + ": it is a directory");
  }
  std::ifstream file(layoutPath, std::ios::binary);
  if (!file) return Fail("cannot read " + layoutPath + ": " + std::strerror(errno));
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return Fail("cannot read " + layoutPath + ": " + std::strerror(errno));

  try {
    TPreview preview = RenderLayout(text.str(), pixelsPerInch, focus);
    WritePng(outputPath, preview.Pixels, preview.ClientArea);
  } catch (const ELayoutError& error) {
    return Fail(layoutPath + ": " + error.what());
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
  return 0;
}
