// The colour map's two images at the sizes the colour page's picker gives
// them on each device, against filling the same bytes with memset (the floor)
// and against a plain per-pixel HSV fill (what desktop pickers commonly do).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/Goals.h"
#include "host/foundation/RunLoop.h"
#include "host/ui/Colour.h"
#include "host/ui/Device.h"
#include "host/ui/HostEnvironment.h"
#include "kit/PKColorMapView.h"
#include "values/HSVColor.h"
#include "values/HexColour.h"

namespace vl::bench {
namespace {

struct MapCase {
  const char* device;
  Size mapSize;  // the map's whole-tile size in the picker of the colour page
};
// Phone: picker 320 x 438, map 320 x 320. iPhone 6 Plus: picker 414 x 606, map 400 x 496.
// Pad: picker 400 x 600, map 400 x 496.
const MapCase kCases[] = {{"iphone", {320, 320}}, {"iphone6plus", {400, 496}}, {"ipad", {400, 496}}};
constexpr double kTile = 16, kLimit = 1.0;

HostEnvironment::Options onDevice(const MapCase& c) { return {.device = *DeviceProfile::named(c.device)}; }

std::size_t bytesOf(const MapCase& c) {
  double s = DeviceProfile::named(c.device)->scale;
  return static_cast<std::size_t>(c.mapSize.width * s) * static_cast<std::size_t>(c.mapSize.height * s) * 4;
}

void BM_MapImages(benchmark::State& state) {
  const MapCase& c = kCases[state.range(0)];
  HostEnvironment host(onDevice(c));
  for (auto _ : state) {
    benchmark::DoNotOptimize(PKColorMapView::colorMapImageWithSize(c.mapSize, kTile, kLimit));
    benchmark::DoNotOptimize(PKColorMapView::backgroundImageWithSize(c.mapSize, kTile));
  }
  state.SetLabel(c.device);
}
BENCHMARK(BM_MapImages)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Two images' worth of bytes, written with memset into fresh buffers as the images are.
void BM_MapImagesMemsetFloor(benchmark::State& state) {
  const MapCase& c = kCases[state.range(0)];
  const std::size_t n = bytesOf(c);
  for (auto _ : state) {
    std::unique_ptr<std::uint8_t[]> a(new std::uint8_t[n]), b(new std::uint8_t[n]);
    std::memset(a.get(), 0x7f, n);
    std::memset(b.get(), 0xff, n);
    benchmark::DoNotOptimize(a.get());
    benchmark::DoNotOptimize(b.get());
  }
  state.SetLabel(c.device);
}
BENCHMARK(BM_MapImagesMemsetFloor)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Every pixel through HSV to RGB, as a plain picker plane is drawn.
void BM_MapImagesPerPixelHSV(benchmark::State& state) {
  const MapCase& c = kCases[state.range(0)];
  const double scale = DeviceProfile::named(c.device)->scale;
  const int w = static_cast<int>(c.mapSize.width * scale), h = static_cast<int>(c.mapSize.height * scale);
  for (auto _ : state) {
    std::vector<std::uint32_t> colour(static_cast<std::size_t>(w) * h), black(colour.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double hue = std::floor(x / (kTile * scale)) * kTile * scale / w;
        double sat = 1 - std::floor(y / (kTile * scale)) * kTile * scale / h;
        Colour rgb = Colour::fromHSB(hue, sat, 1, 1);
        auto byte = [](double v) { return static_cast<std::uint32_t>(v * 255); };
        colour[static_cast<std::size_t>(y) * w + x] =
            0xff000000u | byte(rgb.red()) << 16 | byte(rgb.green()) << 8 | byte(rgb.blue());
        black[static_cast<std::size_t>(y) * w + x] = 0xff000000u;
      }
    benchmark::DoNotOptimize(colour.data());
    benchmark::DoNotOptimize(black.data());
  }
  state.SetLabel(c.device);
}
BENCHMARK(BM_MapImagesPerPixelHSV)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A brightness drag on a shown map costs a layer's opacity, whatever the map's size.
void BM_BrightnessOnAShownMap(benchmark::State& state) {
  HostEnvironment host(onDevice(kCases[0]));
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
BENCHMARK(BM_BrightnessOnAShownMap);

// What a typed code costs on its way through the picker and back to the file.
void BM_HexThroughHSVAndBack(benchmark::State& state) {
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
BENCHMARK(BM_HexThroughHSVAndBack);

const bool registered = [] {
  for (int i = 0; i < 3; ++i) {
    std::string arg = "/" + std::to_string(i);
    std::string device = kCases[i].device;
    addGoal({"3. map images, " + device + ", vs memset of the same bytes", "BM_MapImages" + arg,
             "BM_MapImagesMemsetFloor" + arg, 3.0, "<= 3x", true});
    addGoal({"3. map images, " + device + ", vs per-pixel HSV fill", "BM_MapImages" + arg,
             "BM_MapImagesPerPixelHSV" + arg, 0.2, "<= 0.2x"});
  }
  return true;
}();

}  // namespace
}  // namespace vl::bench
