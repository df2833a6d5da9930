// Start-up of the program against its peers, on the display and buses that
// bench/e2e/run.sh provides ($DISPLAY, $DBUS_SYSTEM_BUS_ADDRESS):
// - FirstFrame: from the start of the process to its window's first frame,
//   for the program, a bare Xlib window (the floor) and a GTK 3 window;
// - Lock: `quellon /LOCK` against `busctl call` of logind's LockSession;
// - each with the process's peak resident memory as a counter;
// - the program's two again on a desktop with an accessibility bus, when
//   run.sh provides one (QUELLON_BENCH_A11Y_SESSION_BUS), and for another
//   build of the program when QUELLON_BENCH_BASELINE names one;
// - FirstFrame on Wayland, when run.sh provides a headless sway
//   (QUELLON_BENCH_WAYLAND_DISPLAY in QUELLON_BENCH_WAYLAND_RUNTIME_DIR):
//   the program forced onto Wayland against the bare wl_shm client, both
//   centred overlay surfaces of the same size, seen through screencopy.
//   QUELLON_BENCH_WAYLAND_STAND_IN=1 puts the bare client in the
//   program's place, which proves the measurement without the program.
// One iteration is one start; run.sh asks for the repetitions and prints
// the medians and their ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/e2e/StartupProbe.h"
#ifdef BARE_WAYLAND_BINARY
#include "bench/e2e/WaylandStartupProbe.h"
#endif

namespace {

using e2ebench::Measurement;
using e2ebench::ProbePixel;
using e2ebench::StartupProbe;
using Argv = std::vector<std::string>;

// The main window at rest: the caption bar's 3-D light line and the button
// panel's face below the buttons.
const std::vector<ProbePixel> kQuellonFrame = {{1, 1, 0x999999}, {114, 66, 0xF0F0F0}};
// The peers fill their whole window with one colour.
const std::vector<ProbePixel> kPeerFrame = {{1, 1, 0x336699}, {226, 67, 0x336699}};

StartupProbe* gProbe = nullptr;

void Record(benchmark::State& state, const Measurement& measurement, long& peakRss) {
  if (!measurement.Ok) {
    state.SkipWithError(measurement.Error.c_str());
    return;
  }
  state.SetIterationTime(measurement.Seconds);
  peakRss = std::max(peakRss, measurement.PeakRssKiB);
}

// "NAME=value" entries over this process's environment.
using Environment = std::vector<std::string>;

// With QUELLON_BENCH_A11Y_SESSION_BUS set (run.sh sets it), a second session
// bus whose org.a11y.Bus hands out an accessibility bus: the program then
// also runs as on a desktop with assistive technology.
Environment AccessibilityDesktop() {
  const char* bus = std::getenv("QUELLON_BENCH_A11Y_SESSION_BUS");
  if (bus == nullptr || *bus == '\0') return {};
  return {std::string("DBUS_SESSION_BUS_ADDRESS=") + bus};
}

void FirstFrame(benchmark::State& state, Argv argv, std::vector<ProbePixel> probes,
                Environment environment) {
  long peakRss = 0;
  for (auto _ : state) {
    Record(state, gProbe->FirstFrame(argv, probes, std::chrono::seconds(20), environment), peakRss);
    if (state.error_occurred()) break;
  }
  state.counters["peak_rss_KiB"] = static_cast<double>(peakRss);
}

void ToExit(benchmark::State& state, Argv argv, Environment environment) {
  long peakRss = 0;
  for (auto _ : state) {
    Record(state, StartupProbe::ToExit(argv, std::chrono::seconds(20), environment), peakRss);
    if (state.error_occurred()) break;
  }
  state.counters["peak_rss_KiB"] = static_cast<double>(peakRss);
}

void Register(const char* name,
              void (*function)(benchmark::State&, Argv, std::vector<ProbePixel>, Environment),
              Argv argv, std::vector<ProbePixel> probes, Environment environment = {}) {
  benchmark::RegisterBenchmark(name, function, std::move(argv), std::move(probes),
                               std::move(environment))
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

void Register(const char* name, Argv argv, Environment environment = {}) {
  benchmark::RegisterBenchmark(name, ToExit, std::move(argv), std::move(environment))
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

#ifdef BARE_WAYLAND_BINARY
using e2ebench::WaylandStartupProbe;
using e2ebench::WindowBox;

// run.sh's sway has one 1024 x 768 output at scale 1; a layer surface
// without anchors lies at its centre.
constexpr WindowBox kCentredWindow = {1024 / 2 - 228 / 2, 768 / 2 - 69 / 2, 228, 69};

WaylandStartupProbe* gWaylandProbe = nullptr;

// The program forced onto Wayland, with no X display to fall back to.
const Environment kOnWayland = {"QUELLON_BACKEND=wayland", "DISPLAY="};

void WaylandFirstFrame(benchmark::State& state, Argv argv, std::vector<ProbePixel> probes,
                       Environment environment) {
  long peakRss = 0;
  for (auto _ : state) {
    Record(state,
           gWaylandProbe->FirstFrame(argv, probes, kCentredWindow, std::chrono::seconds(20),
                                     environment),
           peakRss);
    if (state.error_occurred()) break;
  }
  state.counters["peak_rss_KiB"] = static_cast<double>(peakRss);
}

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Registers the Wayland figures where run.sh provides the compositor; says
// on one line why the program's (or all) are left out, and goes on.
void RegisterWayland(std::unique_ptr<WaylandStartupProbe>& probe) {
  if (!Set("QUELLON_BENCH_WAYLAND_DISPLAY") || !Set("QUELLON_BENCH_WAYLAND_RUNTIME_DIR")) return;
  probe = std::make_unique<WaylandStartupProbe>(std::getenv("QUELLON_BENCH_WAYLAND_RUNTIME_DIR"),
                                                std::getenv("QUELLON_BENCH_WAYLAND_DISPLAY"));
  if (!probe->Problem().empty()) {
    std::cerr << "e2e_bench: Wayland figures left out: " << probe->Problem() << "\n";
    return;
  }
  gWaylandProbe = probe.get();
  const bool standIn = Set("QUELLON_BENCH_WAYLAND_STAND_IN");
  const Argv program = standIn ? Argv{BARE_WAYLAND_BINARY} : Argv{QUELLON_BINARY};
  const std::vector<ProbePixel>& programFrame = standIn ? kPeerFrame : kQuellonFrame;
  // One start first, with a cache of its own (the measured starts keep
  // theirs as they are): a program without a Wayland backend ends or shows
  // nothing, and costs one timeout, not one per repetition.
  Environment trialEnvironment = kOnWayland;
  trialEnvironment.push_back(std::string("XDG_CACHE_HOME=") +
                             std::getenv("QUELLON_BENCH_WAYLAND_RUNTIME_DIR") + "/../trial-cache");
  const e2ebench::Measurement trial = probe->FirstFrame(program, programFrame, kCentredWindow,
                                                        std::chrono::seconds(10), trialEnvironment);
  if (trial.Ok) {
    Register("FirstFrame/quellon_wayland", WaylandFirstFrame, program, programFrame, kOnWayland);
  } else {
    std::cerr << "e2e_bench: the program's Wayland figures are left out (no Wayland backend?): "
              << trial.Error << "\n";
  }
  Register("FirstFrame/bare_wayland", WaylandFirstFrame, {BARE_WAYLAND_BINARY}, kPeerFrame);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (std::getenv("DBUS_SYSTEM_BUS_ADDRESS") == nullptr) {
    std::cerr << "e2e_bench: DBUS_SYSTEM_BUS_ADDRESS is not set; run it through bench/e2e/run.sh,"
                 " which starts a private display and a mock logind\n";
    return 1;
  }
  StartupProbe probe;
  if (!probe.Problem().empty()) {
    std::cerr << "e2e_bench: " << probe.Problem() << "; run it through bench/e2e/run.sh\n";
    return 1;
  }
  gProbe = &probe;

  Register("FirstFrame/quellon", FirstFrame, {QUELLON_BINARY}, kQuellonFrame);
  Register("FirstFrame/bare_xlib", FirstFrame, {BARE_XLIB_BINARY}, kPeerFrame);
#ifdef GTK_WINDOW_BINARY
  Register("FirstFrame/gtk_window", FirstFrame, {GTK_WINDOW_BINARY}, kPeerFrame);
#endif
  Register("Lock/quellon", {QUELLON_BINARY, "/LOCK"});
  // Another build of the program (QUELLON_BENCH_BASELINE, e.g. the one
  // before a change), measured in the same run for a fair comparison.
  if (const char* baseline = std::getenv("QUELLON_BENCH_BASELINE");
      baseline != nullptr && *baseline != '\0') {
    Register("FirstFrame/quellon_baseline", FirstFrame, {baseline}, kQuellonFrame);
    Register("Lock/quellon_baseline", {baseline, "/LOCK"});
  }
  if (const Environment a11y = AccessibilityDesktop(); !a11y.empty()) {
    Register("FirstFrame/quellon_a11y", FirstFrame, {QUELLON_BINARY}, kQuellonFrame, a11y);
    Register("Lock/quellon_a11y", {QUELLON_BINARY, "/LOCK"}, a11y);
  }
  Register("Lock/busctl", {"busctl", "call", "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "LockSession", "s", "c1"});
#ifdef BARE_WAYLAND_BINARY
  std::unique_ptr<WaylandStartupProbe> waylandProbe;
  RegisterWayland(waylandProbe);
#endif
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
