// Building the root page with many installed themes: the scan of the themes
// folder must grow linearly with the number of themes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "base/PaneClasses.h"
#include "base/PaneConstants.h"
#include "bench/Goals.h"
#include "host/foundation/FileSystem.h"
#include "host/ui/Device.h"
#include "root/VeluminePrefsListController.h"

namespace vl::bench {
namespace {

namespace fs = std::filesystem;

// A device root (in memory when /dev/shm is there) with `count` phone themes.
class ThemesRoot {
 public:
  explicit ThemesRoot(int count) {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "vl-bench-themes-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::path themes = root_ + kThemesFolder;
    fs::create_directories(themes);
    for (int i = 0; i < count; ++i) {
      fs::path theme = themes / ("Theme " + std::to_string(i));
      fs::create_directories(theme / "iPhone");
    }
  }
  ~ThemesRoot() { fs::remove_all(root_); }
  const std::string& path() const { return root_; }

 private:
  std::string root_;
};

void BM_RootPageWithThemes(benchmark::State& state) {
  ThemesRoot root(static_cast<int>(state.range(0)));
  FileSystem::setRoot(root.path());
  Device::setCurrent(*DeviceProfile::named("iphone"));
  reloadPaneForTesting();
  for (auto _ : state) {
    VeluminePrefsListController page;
    page.setBundlePath(VL_BUNDLE_SOURCE);
    benchmark::DoNotOptimize(page.specifiers().size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RootPageWithThemes)->Arg(10)->Arg(1000)->Arg(3000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)
    ->Repetitions(3)->ReportAggregatesOnly(true);

const bool registered =
    addGoal({"5. root page, 10,000 themes vs 1,000 themes", "BM_RootPageWithThemes/10000",
             "BM_RootPageWithThemes/1000", 12, "<= 12x"}) &&
    addLimit({"5. root page, 1,000 themes", "BM_RootPageWithThemes/1000", 5e6, "< 5 ms"});

}  // namespace
}  // namespace vl::bench
