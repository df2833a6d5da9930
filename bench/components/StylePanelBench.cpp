// The style panel's painting against one plain fill of the same area.
//
//   style_panel_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include "components/OrvStylePanel.h"
#include "components/OrvThemes.h"
#include "graphics/Canvas.h"
#include "graphics/PixelBuffer.h"

namespace {

// Paints straight into a buffer of its own size, as the paint cycle does.
class TBenchPanel : public TOrvStylePanel {
 public:
  TBenchPanel(int width, int height) : TOrvStylePanel(nullptr), buffer_(width, height) {
    SetBounds(0, 0, width, height);
    Canvas.SetTarget(&buffer_, {0, 0}, buffer_.BoundsRect());
  }
  using TOrvStylePanel::Paint;
  const TPixelBuffer& Buffer() const { return buffer_; }

 private:
  TPixelBuffer buffer_;
};

void BM_PaintCaptionBar(benchmark::State& state) {
  OrvThemesInitialize();
  TBenchPanel panel(228, 23);
  panel.SetTheme(thVerticalDark);
  panel.SetLineTop(true);
  panel.SetLineBottom(true);
  panel.SetLineLeft(true);
  panel.SetLineRight(true);
  for (auto _ : state) {
    panel.Paint();
    benchmark::DoNotOptimize(panel.Buffer().Data());
  }
}
BENCHMARK(BM_PaintCaptionBar);

// Both runs change one channel by 255 units: 255 bands each.
void BM_PaintLargePanel(benchmark::State& state) {
  TBenchPanel panel(1920, 1080);
  panel.SetGradientVertical(state.range(0) != 0);
  panel.SetGradientColor1(0x000000);
  panel.SetGradientColor2(0x0000FF);
  panel.SetGradientColor3(0xFF0000);
  panel.SetGradientColor4(0x00FF00);
  panel.SetGradientColor3DDark(0x000000);
  panel.SetGradientColor3DLight(0xFFFFFF);
  for (auto _ : state) {
    panel.Paint();
    benchmark::DoNotOptimize(panel.Buffer().Data());
  }
  state.SetLabel(state.range(0) != 0 ? "vertical" : "horizontal");
}
BENCHMARK(BM_PaintLargePanel)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_FillRectLarge(benchmark::State& state) {
  TPixelBuffer buffer(1920, 1080);
  TCanvas canvas(&buffer);
  canvas.Brush.Color = 0x00336699;
  for (auto _ : state) {
    canvas.FillRect(buffer.BoundsRect());
    benchmark::DoNotOptimize(buffer.Data());
  }
}
BENCHMARK(BM_FillRectLarge)->Unit(benchmark::kMicrosecond);

}  // namespace
