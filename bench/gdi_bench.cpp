// The two calls every text run of a page costs: measuring a line's worth of characters with
// their fit count and partial extents, and drawing it with those advances into a page image.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "support/gui_application.h"

namespace korvo {
namespace {

// 60 characters, mixed Latin and Cyrillic as in the books the reader opens.
const std::u16string kLine = u"The ferryman sat by the river; Паромщик долго сидел у реки..";

std::unique_ptr<Font> BenchFont(bool smooth) {
  korvo::testing::EnsureGuiApplication();
  LogFont description;
  description.height = -12;
  description.quality = smooth ? kClearTypeQuality : kDefaultQuality;
  SetFaceName(&description, u"Tahoma");
  return CreateFontIndirect(description);
}

void BM_GdiMeasureLine60(benchmark::State& state) {
  auto font = BenchFont(state.range(0) != 0);
  auto dc = CreateMemoryDc();
  dc->SelectFont(font.get());
  std::vector<int32_t> extents(kLine.size());
  int32_t fit = 0;
  for (auto _ : state) {
    Size size = dc->GetTextExtentExPoint(kLine.data(), int32_t(kLine.size()), 300, &fit, extents.data());
    benchmark::DoNotOptimize(size);
    benchmark::DoNotOptimize(extents.data());
  }
}
BENCHMARK(BM_GdiMeasureLine60)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GdiDrawLine60(benchmark::State& state) {
  auto font = BenchFont(state.range(0) != 0);
  auto image = CreateRasterImage(480, 640);
  auto dc = CreateImageDc(*image);
  dc->SelectFont(font.get());
  std::vector<int32_t> extents(kLine.size()), advances(kLine.size());
  dc->GetTextExtentExPoint(kLine.data(), int32_t(kLine.size()), 0, nullptr, extents.data());
  for (size_t i = 0; i < kLine.size(); ++i) advances[i] = extents[i] - (i ? extents[i - 1] : 0);
  Rect line{0, 100, 480, 100 + font->Metrics().height};
  dc->SetBkColor(0xFFFFFF);
  for (auto _ : state) {
    dc->ExtTextOut(3, 100, kEtoOpaque, &line, kLine.data(), int32_t(kLine.size()), advances.data());
  }
}
BENCHMARK(BM_GdiDrawLine60)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Measuring and drawing together, as layout and painting of one line do.
void BM_GdiMeasureAndDrawLine60(benchmark::State& state) {
  auto font = BenchFont(state.range(0) != 0);
  auto image = CreateRasterImage(480, 640);
  auto dc = CreateImageDc(*image);
  dc->SelectFont(font.get());
  std::vector<int32_t> extents(kLine.size()), advances(kLine.size());
  Rect line{0, 100, 480, 100 + font->Metrics().height};
  int32_t fit = 0;
  for (auto _ : state) {
    dc->GetTextExtentExPoint(kLine.data(), int32_t(kLine.size()), 474, &fit, extents.data());
    for (int32_t i = 0; i < fit; ++i) advances[size_t(i)] = extents[size_t(i)] - (i ? extents[size_t(i - 1)] : 0);
    dc->ExtTextOut(3, 100, kEtoOpaque, &line, kLine.data(), fit, advances.data());
  }
}
BENCHMARK(BM_GdiMeasureAndDrawLine60)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvo
