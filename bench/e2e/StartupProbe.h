#pragma once
// Times a program from its start: to the first frame it paints on the X
// display ($DISPLAY), or to its end; and reads its peak resident memory.
// Each program is ended by its process id.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace e2ebench {

// A pixel the first frame must show, in window coordinates, 0x00RRGGBB.
struct ProbePixel {
  int X = 0;
  int Y = 0;
  std::uint32_t Rgb = 0;
};

struct Measurement {
  bool Ok = false;
  std::string Error;    // why not, when not Ok
  double Seconds = 0;   // from just before the start to the event measured
  long PeakRssKiB = 0;  // the program's peak resident set
};

class StartupProbe {
 public:
  // Connects to $DISPLAY and watches its top-level windows.
  StartupProbe();
  ~StartupProbe();
  StartupProbe(const StartupProbe&) = delete;
  StartupProbe& operator=(const StartupProbe&) = delete;

  // Empty when the display and its DAMAGE extension are usable.
  const std::string& Problem() const { return problem_; }

  // Starts `argv` (with `environment`, "NAME=value" entries, over this
  // process's own) and waits until its first mapped top-level window shows
  // every probe pixel; the program is then ended.
  Measurement FirstFrame(const std::vector<std::string>& argv,
                         const std::vector<ProbePixel>& probes,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20),
                         const std::vector<std::string>& environment = {});

  // Starts `argv` and waits for its end, which must be exit code 0.
  static Measurement ToExit(const std::vector<std::string>& argv,
                            std::chrono::milliseconds timeout = std::chrono::seconds(20),
                            const std::vector<std::string>& environment = {});

 private:
  bool Shows(unsigned long window, const std::vector<ProbePixel>& probes);

  _XDisplay* display_ = nullptr;
  int damageEvent_ = 0;
  std::string problem_;
};

}  // namespace e2ebench
