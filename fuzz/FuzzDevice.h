#pragma once
// A device for fuzz targets, made once per process: a device root in memory
// (so the many writes cost no disk flushes), a clock that moves only when
// told, a key window with a navigation stack, and the pane loaded.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Touches find drawn parts by measuring text, and fontconfig keeps what it
// allocates then; each fuzz target is one source file, so this is its one copy.
#include "app/cli/LeakSuppressions.h"
#include "host/foundation/Clock.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/RunLoop.h"
#include "host/ui/Application.h"
#include "host/ui/Device.h"
#include "host/ui/HostEnvironment.h"
#include "host/ui/NavigationController.h"
#include "module/PaneClasses.h"
#include "tests/support/PaneTour.h"

namespace vl::fuzz {

class FuzzDevice {
 public:
  static FuzzDevice& shared() {
    static FuzzDevice* device = new FuzzDevice();  // never destroyed: targets may exit at any time
    return *device;
  }

  const std::string& root() const { return root_; }
  std::string real(std::string_view devicePath) const { return FileSystem::real(devicePath); }
  // A copy of the pane's resource lists, which a target may overwrite.
  const std::string& bundle() const { return bundle_; }
  NavigationController& navigation() { return *navigation_; }

  void write(const std::string& realPath, std::string_view bytes) {
    std::filesystem::create_directories(std::filesystem::path(realPath).parent_path());
    std::ofstream(realPath, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Opens every page of the pane as a user tapping through would.
  int tour() {
    test::PaneTour tour(*navigation_, bundle_);
    int pages = tour.run(firstPage_, [](PSListController&) {});
    settle();
    return pages;
  }

  // Runs whatever delayed work the pages left, and forgets the names posted
  // (kept for the host to report, they would pile up over millions of runs).
  void settle() {
    RunLoop::main().advance(10'000'000);
    NotifyCenter::darwin().clearPostedNames();
  }

  // Puts back the pane's own resource lists.
  void restoreBundle() {
    std::filesystem::copy(VL_BUNDLE_SOURCE, bundle_,
                          std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
  }

 private:
  FuzzDevice() {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/vl-fuzz-XXXXXX";
    root_ = mkdtemp(pattern.data()) ? pattern : base + "/vl-fuzz";
    std::atexit([] { std::error_code ec; std::filesystem::remove_all(shared().root_, ec); });
    FileSystem::makeDirectories(root_ + "/User/Library/Preferences");
    bundle_ = root_ + "/Library/PreferenceBundles/VeluminePrefs.bundle";
    FileSystem::makeDirectories(bundle_);
    restoreBundle();
    firstPage_ = test::PaneTour::firstPageClass(std::string(VL_BUNDLE_SOURCE) + "/VeluminePrefsEntry.plist");
    host_.emplace(HostEnvironment::Options{
        .device = *DeviceProfile::named("iphone"), .root = root_, .clock = &clock_, .loadPane = reloadPaneForTesting});
    navigation_ = &host_->navigation();
  }

  std::string root_, bundle_, firstPage_;
  ManualClock clock_;
  std::optional<HostEnvironment> host_;
  NavigationController* navigation_ = nullptr;
};

}  // namespace vl::fuzz
