// The map is drawn once per picker, off the main thread, so its cost shows
// as how long the picker stays blank; a brightness drag must cost no more
// than a layer's opacity, whatever the map's size.

#include <benchmark/benchmark.h>

#include "colour/HSVColor.h"
#include "colour/HexColour.h"
#include "host/foundation/RunLoop.h"
#include "kit/PKColorMapView.h"

namespace vl {
namespace {

// The map of a 320 x 480 picker: 20 x 23 tiles.
void ColorMapImage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PKColorMapView::colorMapImageWithSize({320, 376}, 16, 0.95));
}
BENCHMARK(ColorMapImage)->Unit(benchmark::kMillisecond);

void BlackImage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PKColorMapView::backgroundImageWithSize({320, 376}, 16));
}
BENCHMARK(BlackImage)->Unit(benchmark::kMillisecond);

void BrightnessOnAShownMap(benchmark::State& state) {
  auto map = PKColorMapView::colorMapWithFrame({0, 0, 320, 368});
  map->setTileSize(16);
  map->layoutIfNeeded();
  map->initializeQueue().waitUntilAllOperationsAreFinished();
  RunLoop::main().runDue();
  double b = 0;
  for (auto _ : state) {
    map->setBrightness(b);
    b = b < 1 ? b + 0.01 : 0;
  }
}
BENCHMARK(BrightnessOnAShownMap);

// What a typed code costs on its way through the picker and back to the file.
void HexThroughHSVAndBack(benchmark::State& state) {
  std::uint32_t n = 0;
  std::string code = "#000000";
  for (auto _ : state) {
    static constexpr char digits[] = "0123456789abcdef";
    for (int k = 0; k < 6; ++k) code[6 - k] = digits[(n >> (4 * k)) & 0xF];
    HSVColor hsv;
    HSVColorFromUIColor(colourFromHexString(code), hsv);
    benchmark::DoNotOptimize(hexStringFromColour(Colour::fromHSB(hsv.h, hsv.s, hsv.v, 1)));
    n = (n + 0x010203) & 0xFFFFFF;
  }
}
BENCHMARK(HexThroughHSVAndBack);

}  // namespace
}  // namespace vl
