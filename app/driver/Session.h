#pragma once
// The settings app, as far as the host program needs it: a device, a window
// with a navigation stack, the pane loaded from the device root, and pages
// opened the way a user reaches them, by tapping link rows from the first page.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/foundation/Clock.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/Result.h"
#include "host/prefs/BundleLoader.h"
#include "host/prefs/PSListController.h"
#include "host/ui/Colour.h"
#include "host/ui/Device.h"
#include "host/ui/HostEnvironment.h"
#include "host/ui/NavigationController.h"

namespace vl::app {

// The tint the settings app itself wears (the system blue).
inline constexpr Colour kHostTint{0, 122 / 255.0, 1, 1};

class Session {
 public:
  struct Options {
    std::string root;
    DeviceProfile device;
    bool manualClock = true;  // command-line steps move time exactly
  };

  // Prepares the device, loads the pane.
  static Result<std::unique_ptr<Session>> open(const Options& options);
  ~Session();

  NavigationController& navigation() { return *navigation_; }
  PSListController* top();
  ManualClock* clock() { return manualClock_.get(); }
  const BundleLoader::Loaded& bundle() const { return *bundle_; }

  // Opens the pane's first page (emptying the stack first).
  PSListController& openRoot();
  // Reads the pane's entry list again, as the next open would: its label and
  // first page. The module stays the one loaded; a failure (no entry for the
  // pane, a page class it lacks) leaves the entry as it was.
  Status reloadEntry();
  // Opens the page whose class or resource list is `name`, by following link
  // rows from the first page. None when no page of that name is reachable.
  PSListController* openPage(const std::string& name);
  // Every page reachable from the first one: "ResourceList (Class)".
  std::vector<std::string> pageNames();
  // Opens the page a link or list row leads to, on top of its page.
  PSListController* openRow(PSListController& page, PSSpecifier& row);
  // How a walk reaches pages: `Shown` opens each as a user would; `Aside`
  // makes each as `openPage` makes those off its way, never shown, so the
  // navigation stays where it stands (a simulator's user is there).
  enum class Walk { Shown, Aside };
  // Reaches the pages reachable from the first one, depth first along link rows,
  // each page class once, and shows each to `visit`, which returns true to stop
  // there. Shown: the page it stopped on (left on top), if any; else the first
  // page is on top. Aside: none (the pages go with the walk).
  PSListController* walkPages(const std::function<bool(PSListController&)>& visit, Walk walk = Walk::Shown);

  // Turns the device (see `Application::setOrientation`): the pages take the
  // new screen and lay out again; no time passes. Returns what a user is told:
  // "Turned to landscape (568 x 320)".
  std::string setOrientation(Orientation orientation);
  Orientation orientation() const { return Device::orientation(); }

  // Runs the delayed work that falls due within `micros` of the session's time,
  // then lays out the page on top and lets background work hand its results back.
  void settle(std::int64_t micros = 1'000'000);
  // Write failures seen since the last call.
  std::vector<Failure> takeWriteFailures();
  // From now on, keeps each settings write that replaced a file, for `takeWrites`
  // (off by default: a long-running session would keep them without end).
  void recordWrites() { recordsWrites_ = true; }
  // Settings writes that replaced a file since the last call, in order.
  std::vector<PlistFile::Written> takeWrites();
  // Files a write kept aside since the last call, when no sink takes them.
  std::vector<PlistFile::SetAside> takeSetAsides();
  // Where each file a write keeps aside is told, as it happens (the command
  // line prints it at once, so a script's step shows it); none: kept for `takeSetAsides`.
  void onSetAside(std::function<void(const PlistFile::SetAside&)> sink) { setAsideSink_ = std::move(sink); }

  // The resource list a page loaded its rows from (empty for host pages).
  static std::string listNameOf(PSListController& page);

 private:
  // How many link rows from the first page the walk follows at most.
  static constexpr int kMaxLinkDepth = 4;

  Session() = default;
  // The first page as the entry list names it, not yet shown.
  std::unique_ptr<PSListController> makeRoot();
  std::unique_ptr<ManualClock> manualClock_;  // outlives the scope that installs it
  std::optional<HostEnvironment> host_;
  NavigationController* navigation_ = nullptr;
  std::optional<BundleLoader::Loaded> bundle_;
  std::string loadError_;
  std::vector<Failure> failures_;
  std::vector<PlistFile::Written> writes_;
  bool recordsWrites_ = false;
  std::vector<PlistFile::SetAside> setAsides_;
  std::function<void(const PlistFile::SetAside&)> setAsideSink_;
};

}  // namespace vl::app
