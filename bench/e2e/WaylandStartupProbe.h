#pragma once
// Times a program from its start to the first frame a Wayland compositor
// shows of it, seen from outside: a capture of the window's box on the
// compositor's first output (wlroots' screencopy, each copy waiting for
// new damage) until it shows every probe pixel. The compositor is named
// by a WAYLAND_DISPLAY value; the programs get it with their environment.

#include <memory>
#include <string>
#include <vector>

#include "bench/e2e/StartupProbe.h"

namespace e2ebench {

// Where the window lies on the output, in output pixels.
struct WindowBox {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

class WaylandStartupProbe {
 public:
  // Connects to the compositor at `display` (a socket name in
  // `runtimeDirectory`, or an absolute path).
  WaylandStartupProbe(const std::string& runtimeDirectory, const std::string& display);
  ~WaylandStartupProbe();
  WaylandStartupProbe(const WaylandStartupProbe&) = delete;
  WaylandStartupProbe& operator=(const WaylandStartupProbe&) = delete;

  // Empty when the compositor and its screencopy are usable.
  const std::string& Problem() const { return problem_; }
  // XDG_RUNTIME_DIR and WAYLAND_DISPLAY of the compositor, for the programs.
  std::vector<std::string> ClientEnvironment() const;

  // Starts `argv` (with `environment` over this process's own and the
  // compositor's) and waits until `box` shows every probe pixel (window
  // coordinates); the program is then ended.
  Measurement FirstFrame(const std::vector<std::string>& argv,
                         const std::vector<ProbePixel>& probes, const WindowBox& box,
                         std::chrono::milliseconds timeout,
                         const std::vector<std::string>& environment = {});

  // The compositor's objects this holds (defined where they are used).
  struct Connection;

 private:
  std::unique_ptr<Connection> connection_;
  std::string runtimeDirectory_;
  std::string display_;
  std::string problem_;
};

}  // namespace e2ebench
