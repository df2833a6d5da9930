// Start-up of the program against its peers, on the display and buses that
// bench/e2e/run.sh provides ($DISPLAY, $DBUS_SYSTEM_BUS_ADDRESS):
// - FirstFrame: from the start of the process to its window's first frame,
//   for the program, a bare Xlib window (the floor) and a GTK 3 window;
// - Lock: `quellon /LOCK` against `busctl call` of logind's LockSession;
// - each with the process's peak resident memory as a counter;
// - the program's two again on a desktop with an accessibility bus, when
//   run.sh provides one (QUELLON_BENCH_A11Y_SESSION_BUS), and for another
//   build of the program when QUELLON_BENCH_BASELINE names one.
// One iteration is one start; run.sh asks for the repetitions and prints
// the medians and their ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "bench/e2e/StartupProbe.h"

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
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
