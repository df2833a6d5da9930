// Start-up of the Windows program under Wine, on the display and the Wine
// prefix that bench/windows/run.sh provides ($DISPLAY, $WINEPREFIX, a
// wineserver kept running): from the start of `wine PROGRAM` to its
// window's first frame, for Quellon.exe and for a bare Win32 window (the
// floor). One iteration is one start.
//
//   wine_bench QUELLON.exe BARE_WIN32.exe [benchmark options]

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench/e2e/StartupProbe.h"

namespace {

using e2ebench::ProbePixel;
using e2ebench::StartupProbe;

// The main window at rest: the caption bar's 3-D light line at both ends,
// which no system colour decides.
const std::vector<ProbePixel> kQuellonFrame = {{1, 1, 0x999999}, {226, 1, 0x999999}};
const std::vector<ProbePixel> kBareFrame = {{1, 1, 0x336699}, {226, 67, 0x336699}};

StartupProbe* gProbe = nullptr;

void FirstFrame(benchmark::State& state, std::string program, std::vector<ProbePixel> probes) {
  for (auto _ : state) {
    const e2ebench::Measurement measurement = gProbe->FirstFrame({"wine", program}, probes);
    if (!measurement.Ok) {
      state.SkipWithError(measurement.Error.c_str());
      break;
    }
    state.SetIterationTime(measurement.Seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 3 || std::getenv("WINEPREFIX") == nullptr) {
    std::cerr << "usage: wine_bench QUELLON.exe BARE_WIN32.exe (through bench/windows/run.sh,"
                 " which provides the display and the Wine prefix)\n";
    return 2;
  }
  StartupProbe probe;
  if (!probe.Problem().empty()) {
    std::cerr << "wine_bench: " << probe.Problem() << "\n";
    return 1;
  }
  gProbe = &probe;
  for (auto [name, program, probes] :
       {std::tuple{"FirstFrame/Quellon.exe", argv[1], kQuellonFrame},
        std::tuple{"FirstFrame/bare_win32.exe", argv[2], kBareFrame}}) {
    benchmark::RegisterBenchmark(name, FirstFrame, std::string(program), probes)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
