// Building the root page with many installed themes: the scan of the themes
// folder must grow linearly with the number of themes.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/PaneConstants.h"
#include "bench/Goals.h"
#include "host/ui/Device.h"
#include "host/ui/HostEnvironment.h"
#include "module/PaneClasses.h"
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

  // One folder of each size for the whole run, as a device's themes are
  // installed long before the page is opened: repetitions do not pay for
  // file system records made a moment ago.
  static const ThemesRoot& withThemes(int count) {
    static std::map<int, std::unique_ptr<ThemesRoot>> made;
    auto& root = made[count];
    if (!root) root = std::make_unique<ThemesRoot>(count);
    return *root;
  }

 private:
  std::string root_;
};

void BM_RootPageWithThemes(benchmark::State& state) {
  const ThemesRoot& root = ThemesRoot::withThemes(static_cast<int>(state.range(0)));
  HostEnvironment host(
      {.device = *DeviceProfile::named("iphone"), .root = root.path(), .loadPane = reloadPaneForTesting});
  for (auto _ : state) {
    VeluminePrefsListController page;
    page.setBundlePath(VL_BUNDLE_SOURCE);
    benchmark::DoNotOptimize(page.specifiers().size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RootPageWithThemes)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// The least a scan costs: the file system's own work, listing the themes
// folder and checking each theme's device folder (the one lookup a theme the
// page makes). Its growth from 1,000 to 10,000 themes, as the larger folder's
// records no longer fit the caches, bounds the page's.
void BM_FileSystemAlone(benchmark::State& state) {
  const ThemesRoot& root = ThemesRoot::withThemes(static_cast<int>(state.range(0)));
  const std::string folder = root.path() + kThemesFolder;
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::vector<std::string> names;
  for (auto _ : state) {
    names.clear();
    DIR* dir = fdopendir(dup(fd));
    rewinddir(dir);
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (std::string& name : names)
      benchmark::DoNotOptimize(faccessat(fd, name.append("/iPhone").c_str(), F_OK, AT_EACCESS));
  }
  close(fd);
}
BENCHMARK(BM_FileSystemAlone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

const bool registered =
    addGoal({"5. root page, 10,000 themes vs 1,000 themes", "BM_RootPageWithThemes/10000",
             "BM_RootPageWithThemes/1000", 12, "<= 12x", true}) &&
    addLimit({"5. root page, 1,000 themes", "BM_RootPageWithThemes/1000", 5e6, "< 5 ms"}) &&
    addGoal({"5. (bound) listing and lookups alone, 10,000 vs 1,000", "BM_FileSystemAlone/10000",
             "BM_FileSystemAlone/1000", 0, "", true});

}  // namespace
}  // namespace vl::bench
