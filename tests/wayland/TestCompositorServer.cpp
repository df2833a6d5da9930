/*
 * Runs the test compositor as the tests' own user and reads back what it records in Directory().
 * The compositor writes frame.png before frame.txt appears, so once WaitForFrame has returned a
 * frame, FramePicture finds a finished picture.
 */
#include "tests/wayland/TestCompositorServer.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/PngPicture.h"

namespace wayland_e2e {

using namespace std::chrono_literals;

bool TestCompositorServer::Start(unsigned scale120, bool closeAfterFrame) {
  if (!MakeDirectories(getuid(), getgid())) return false;
  e2e::ChildProcess::Options options;
  // The scale is counted in 120ths, so 180 asks for 1.5. The time limit makes the compositor end
  // by itself after 60 seconds, even if a test hangs.
  options.Argv = {QUELLON_TEST_COMPOSITOR,
                  "--socket",
                  "wayland-quellon",
                  "--record",
                  Directory().string(),
                  "--scale",
                  std::to_string(scale120),
                  "--time-limit",
                  "60"};
  if (closeAfterFrame) options.Argv.push_back("--close");
  options.Environment = {{"XDG_RUNTIME_DIR", RuntimeDirectory().string()}};
  return StartAndWait(options, "wayland-quellon");
}

std::optional<RecordedFrame> TestCompositorServer::WaitForFrame(
    std::chrono::milliseconds patience) {
  const std::filesystem::path path = Directory() / "frame.txt";
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The file gets this name by a rename once complete, so it is never read half written. With a
  // patience of zero, a frame already there is still found.
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
  RecordedFrame frame;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    // Titles may hold spaces, so the text after the first one is kept whole: "title My App" gives
    // substr(6), "My App".
    const std::string rest = line.size() > name.size() ? line.substr(name.size() + 1) : "";
    if (name == "buffer") words >> frame.BufferWidth >> frame.BufferHeight;
    if (name == "destination") words >> frame.DestinationWidth >> frame.DestinationHeight;
    if (name == "buffer-scale") words >> frame.BufferScale;
    if (name == "title") frame.Title = rest;
    if (name == "app-id") frame.AppId = rest;
    if (name == "min") words >> frame.MinWidth >> frame.MinHeight;
    if (name == "max") words >> frame.MaxWidth >> frame.MaxHeight;
  }
  return frame;
}

TPixelBuffer TestCompositorServer::FramePicture() const {
  return e2e::ReadPngPicture((Directory() / "frame.png").string());
}

}  // namespace wayland_e2e
