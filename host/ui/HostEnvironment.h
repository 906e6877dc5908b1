#pragma once
// One start of the settings app, for a test, a fuzz target, a benchmark or the
// host program: installs a clock, a device root, a device profile, the pane
// and a fresh key window with a navigation stack, and when it goes puts back
// what was there before, in the reverse order. Scopes nest; the innermost one
// must go first. It is the one way to set those process-wide values: a test
// that needs only one of them (a clock, a root) gives only that.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/ui/Application.h"
#include "host/ui/Colour.h"
#include "host/ui/Device.h"

namespace vl {

class Clock;
class NavigationController;

class HostEnvironment {
 public:
  struct Options {
    // Made current before the pane loads: the pane reads it once, at load.
    // None keeps the current one.
    std::optional<DeviceProfile> device;
    // The device root; none keeps the current one.
    std::optional<std::string> root;
    // Not owned, and must outlive the scope; none keeps the current clock.
    Clock* clock = nullptr;
    // Loads the pane for the current device (called again on `restart`, and
    // by an inner scope when it ends); none loads nothing.
    std::function<void()> loadPane;
    std::optional<Colour> windowTint;
    std::optional<Colour> barTint;  // the navigation bar's own tint
  };

  explicit HostEnvironment(Options options);
  ~HostEnvironment();
  HostEnvironment(const HostEnvironment&) = delete;
  HostEnvironment& operator=(const HostEnvironment&) = delete;

  // Starts again on `device`: the window and its pages go (their delayed work
  // is dropped when due), the pane loads again and a new window comes up.
  void restart(DeviceProfile device);
  // Changes the device under what is running, as the host would without
  // starting again: the pane keeps what it read at load. Put back when the
  // scope ends.
  void setDevice(DeviceProfile device);

  NavigationController& navigation() { return *navigation_; }

  // Longer than any delay the host or the pane schedules: on ending, a scope
  // with a manual clock of its own moves it this far, so no work is left.
  static constexpr std::int64_t kDrainMicros = 3'600'000'000;

 private:
  void start();

  Options options_;
  HostEnvironment* outer_;
  Clock* savedClock_;
  std::string savedRoot_;
  DeviceProfile savedDevice_;
  Application::State savedApplication_;
  NavigationController* navigation_ = nullptr;
};

}  // namespace vl
