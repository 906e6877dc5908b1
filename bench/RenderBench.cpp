// Drawing a page as the screen shows it, against the least any picture of
// the screen costs: filling every pixel once.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "bench/Goals.h"
#include "host/foundation/FileSystem.h"
#include "host/prefs/ClassRegistry.h"
#include "host/prefs/PSListController.h"
#include "host/render/PaintContext.h"
#include "host/render/ScreenRenderer.h"
#include "host/ui/HostEnvironment.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "module/PaneClasses.h"

namespace vl::bench {
namespace {

// The offsets page on the largest phone screen, as the host program shows it.
class Screenful {
 public:
  Screenful() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vl-bench-render-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    FileSystem::makeDirectories(root_ + "/User/Library/Preferences");
    // The host is built here rather than as a plain member because its options need the root
    // directory made above. Reloading the pane, instead of loading it once, takes the device flags
    // again for this host.
    host_.emplace(HostEnvironment::Options{
        .device = *DeviceProfile::named("iphone6plus"), .root = root_, .loadPane = reloadPaneForTesting});
    // Creating the page by name needs the pane's classes in the registry, so it follows the host's
    // construction.
    auto page = ClassRegistry::shared().makePage("OffsetSettingsController");
    page->setBundlePath(VL_BUNDLE_SOURCE);
    host_->navigation().pushViewController(std::move(page), false);
  }
  ~Screenful() {
    // The host goes first, while its root still exists; left to member destruction, it would
    // outlive the directory removed on the next line.
    host_.reset();
    std::filesystem::remove_all(root_);
  }

 private:
  std::string root_;
  std::optional<HostEnvironment> host_;
};

// The host, page and renderer are set up outside the loop, so an iteration times one render of the
// screen.
void BM_RenderPageScreen(benchmark::State& state) {
  Screenful screen;
  ScreenRenderer renderer;
  for (auto _ : state) {
    Canvas picture = renderer.render();
    benchmark::DoNotOptimize(picture.cairo());
  }
}
BENCHMARK(BM_RenderPageScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FillScreen(benchmark::State& state) {
  // The page isn't drawn here; the host is set up so that Screen gives the same size and scale as
  // in the page benchmark.
  Screenful screen;
  Renderer renderer;
  for (auto _ : state) {
    // A new canvas each time keeps its allocation in the baseline, as render() also hands back a
    // canvas per call.
    Canvas picture(Screen::bounds().size, Screen::scale());
    PaintContext context(picture.cairo(), picture.scale(), renderer);
    context.fillRect(Screen::bounds(), Colour::white(1));
    benchmark::DoNotOptimize(picture.cairo());
  }
}
BENCHMARK(BM_FillScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WritePagePng(benchmark::State& state) {
  Screenful screen;
  Canvas picture = ScreenRenderer().render();
  std::string path = (std::filesystem::temp_directory_path() / "vl-bench-page.png").string();
  for (auto _ : state) benchmark::DoNotOptimize(picture.writePng(path).ok());
  std::filesystem::remove(path);
  // Its peak memory is a whole process's (ProcessBench.cpp): this process's
  // own peak is whatever the benchmarks run before it left.
}
BENCHMARK(BM_WritePagePng)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(1);

// Bars, table, cells, text and controls cost a few whole-screen fills.
const bool registered = addGoal({"+ draw the offsets page (6 Plus) vs one fill of its screen",
                                 "BM_RenderPageScreen", "BM_FillScreen", 12, "<= 12x"});

}  // namespace
}  // namespace vl::bench
