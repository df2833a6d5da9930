// quellon-screenshot [--pid PID] OUTPUT.png
//
// Saves what the X display ($DISPLAY) shows as a PNG picture: the whole
// screen, or with --pid the top-level window of that process, waiting up to
// ten seconds for it to appear. Exit code 1 with a message on any fault.

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "tests/e2e/PngPicture.h"
#include "tests/e2e/ScreenProbe.h"

namespace {

int Fail(const std::string& message) {
  std::cerr << "quellon-screenshot: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  long pid = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--pid" && i + 1 < argc) {
      char* end = nullptr;
      pid = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || pid <= 0) return Fail(std::string("not a process id: ") + argv[i]);
    } else if (output.empty() && !argument.starts_with("-")) {
      output = argument;
    } else {
      output.clear();
      break;
    }
  }
  if (output.empty()) {
    std::cerr << "usage: quellon-screenshot [--pid PID] OUTPUT.png\n";
    return 2;
  }

  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return Fail("DISPLAY is not set");
  e2e::ScreenProbe probe(display);
  if (!probe.Connected()) return Fail(std::string("cannot open display ") + display);

  e2e::ScreenProbe::Geometry area{0, 0, probe.ScreenWidth(), probe.ScreenHeight()};
  if (pid > 0) {
    const unsigned long window =
        probe.WaitForTopLevel(static_cast<pid_t>(pid), std::chrono::seconds(10));
    if (window == 0) return Fail("process " + std::to_string(pid) + " shows no window");
    auto geometry = probe.GeometryOf(window);
    if (!geometry) return Fail("the window of process " + std::to_string(pid) + " went away");
    area = *geometry;
  }
  const TPixelBuffer pixels = probe.Grab(area);
  if (pixels.Width() == 0) return Fail("the window does not lie wholly on the screen");
  try {
    e2e::WritePngPicture(output, pixels);
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
  return 0;
}
