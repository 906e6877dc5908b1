// Colours taken from a 600 x 600 artwork: a sample of ours, and noise, whose
// every pixel falls in another colour box (the most the count has to sort);
// and a whole preview drawn.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/preview/Artwork.h"
#include "app/preview/Palette.h"
#include "app/preview/PreviewRenderer.h"
#include "bench/Goals.h"

namespace vl::bench {
namespace {

std::shared_ptr<const Image> noise() {
  PixelBuffer pixels(600 * 600);
  std::uint32_t state = 12345;
  for (auto& p : pixels) {
    state = state * 1664525u + 1013904223u;
    p = 0xff000000u | (state >> 8);
  }
  return std::make_shared<const Image>(600, 600, 1.0, std::move(pixels));
}

void BM_PaletteOfSample(benchmark::State& state) {
  auto artwork = app::Artwork::sample(app::Artwork::kDefaultName);
  for (auto _ : state) benchmark::DoNotOptimize(app::Palette::of(*artwork));
}
BENCHMARK(BM_PaletteOfSample)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PaletteOfNoise(benchmark::State& state) {
  auto artwork = noise();
  for (auto _ : state) benchmark::DoNotOptimize(app::Palette::of(*artwork));
}
BENCHMARK(BM_PaletteOfNoise)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A whole preview of the largest phone, the artwork as a blurred background,
// rounded, with its shadow: what a redraw costs, at one pixel a point (the
// simulator's, 414 x 736) and at the phone's own pixels (1242 x 2208).
void BM_PreviewLockScreen(benchmark::State& state) {
  Dictionary stored{{"LSArtworkBG", Value(true)}, {"LSRoundedArtwork", Value(true)}};
  const app::PreviewRenderer renderer({app::PreviewSettings::read(stored, {}),
                                       app::Artwork::sample(app::Artwork::kDefaultName), nullptr, nullptr});
  for (auto _ : state) {
    Canvas picture = renderer.render(app::PreviewScreen::Lock, {414, 736}, static_cast<double>(state.range(0)));
    benchmark::DoNotOptimize(picture.cairo());
  }
}
BENCHMARK(BM_PreviewLockScreen)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

const bool registered =
    addLimit({"+ colours from a 600 x 600 artwork (a sample)", "BM_PaletteOfSample", 5e6, "< 5 ms"}) &&
    addLimit({"+ colours from a 600 x 600 artwork (noise)", "BM_PaletteOfNoise", 5e6, "< 5 ms"});

}  // namespace
}  // namespace vl::bench
