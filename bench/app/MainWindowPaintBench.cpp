// One whole paint of the main window on the headless backend, at 100 % and
// at other scales, where its pictures are drawn from their variants.
//
//   main_window_paint_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include "app/Quellon.h"
#include "app/ufrmMain.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

void BM_PaintMainWindow(benchmark::State& state) {
  HeadlessPlatform platform;
  platform.Backend().SetScreenPixelsPerInch(static_cast<int>(state.range(0)));
  bool measured = false;
  platform.Backend().OnIdle = [&] {
    if (measured) return false;
    measured = true;
    for (auto _ : state) {
      frmMain->PaintAll();
      benchmark::DoNotOptimize(frmMain->Buffer().View().Pixels);
    }
    platform.Backend().RequestClose(frmMain->WindowHandle());
    return true;
  };
  RunQuellon(platform.Services(), {"quellon"});
  state.SetLabel(std::to_string(state.range(0)) + " dpi");
}
BENCHMARK(BM_PaintMainWindow)->Arg(96)->Arg(144)->Arg(192)->Unit(benchmark::kMicrosecond);

}  // namespace
