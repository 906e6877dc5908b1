#include "host/ui/HostEnvironment.h"

#include <cassert>
#include <memory>

#include "host/foundation/Clock.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/RunLoop.h"
#include "host/ui/NavigationController.h"

namespace vl {

namespace {
HostEnvironment* innermost = nullptr;  // main thread only, as the scopes are
}  // namespace

HostEnvironment::HostEnvironment(Options options)
    : options_(std::move(options)),
      outer_(innermost),
      savedClock_(&Clock::current()),
      savedRoot_(FileSystem::root()),
      savedDevice_(Device::current()),
      savedApplication_(Application::shared().takeState()) {
  innermost = this;
  if (options_.clock) Clock::install(options_.clock);
  if (options_.root) FileSystem::setRoot(*options_.root);
  start();
}

HostEnvironment::~HostEnvironment() {
  assert(innermost == this && "host environments end innermost first");
  // The pages go first, so the work they scheduled is dropped; whatever else
  // is left runs now, on this scope's clock, rather than in the next scope.
  Application::shared().reset();
  navigation_ = nullptr;
  RunLoop& loop = RunLoop::main();
  if (options_.clock && loop.usesManualClock())
    loop.advance(kDrainMicros);
  else
    loop.runDue();
  Application::shared().restoreState(std::move(savedApplication_));
  Device::setCurrent(std::move(savedDevice_));
  // The pane reads the device at load: the enclosing scope's pane again.
  if (outer_ && outer_->options_.loadPane) outer_->options_.loadPane();
  if (options_.root) FileSystem::setRoot(savedRoot_);
  if (options_.clock) Clock::install(savedClock_);
  innermost = outer_;
}

void HostEnvironment::restart(DeviceProfile device) {
  Application::shared().reset();
  options_.device = std::move(device);
  start();
}

void HostEnvironment::setDevice(DeviceProfile device) { Device::setCurrent(std::move(device)); }

void HostEnvironment::start() {
  if (options_.device) Device::setCurrent(*options_.device);
  if (options_.loadPane) options_.loadPane();
  Window& window = Application::shared().makeKeyWindow();
  window.setTintColor(options_.windowTint);
  auto navigation = std::make_unique<NavigationController>();
  if (options_.barTint) navigation->navigationBar().setTintColor(*options_.barTint);
  navigation_ = navigation.get();
  window.setRootViewController(std::move(navigation));
}

}  // namespace vl
