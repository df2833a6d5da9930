// quellon-preview LAYOUT_FILE OUTPUT.png
//
// Draws the form a stored layout describes and saves its client area as a
// PNG picture. Any fault gives one message on stderr and exit code 1; wrong
// usage gives exit code 2.

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "framework/LayoutParser.h"
#include "tools/preview/PngFile.h"
#include "tools/preview/Preview.h"

namespace {

int Fail(const std::string& message) {
  std::cerr << "quellon-preview: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quellon-preview LAYOUT_FILE OUTPUT.png\n";
    return 2;
  }
  const std::string layoutPath = argv[1];
  const std::string outputPath = argv[2];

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
    TPreview preview = RenderLayout(text.str());
    WritePng(outputPath, preview.Pixels, preview.ClientArea);
  } catch (const ELayoutError& error) {
    return Fail(layoutPath + ": " + error.what());
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
  return 0;
}
