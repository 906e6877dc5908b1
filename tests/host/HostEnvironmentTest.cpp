#include "host/ui/HostEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/foundation/Clock.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/RunLoop.h"
#include "host/ui/NavigationController.h"

namespace vl {
namespace {

// A page that schedules work on itself, as the pane's pages do.
class SchedulingPage : public ViewController {
 public:
  void later(std::int64_t micros, std::vector<std::string>& ran, std::string what) {
    RunLoop::main().post(scope_, [&ran, what] { ran.push_back(what); }, micros);
  }

 private:
  TaskScope scope_;
};

SchedulingPage& pushPage(HostEnvironment& host) {
  auto page = std::make_unique<SchedulingPage>();
  SchedulingPage& raw = *page;
  host.navigation().pushViewController(std::move(page), false);
  return raw;
}

class HostEnvironmentTest : public ::testing::Test {
 protected:
  // A pane stand-in that notes the device it was loaded for.
  HostEnvironment::Options on(const std::string& device, const std::string& root, ManualClock& clock) {
    return {.device = *DeviceProfile::named(device),
            .root = root,
            .clock = &clock,
            .loadPane = [this] { loads_.push_back(Device::current().name); }};
  }

  std::vector<std::string> loads_;
  ManualClock outerClock_, innerClock_;
};

TEST_F(HostEnvironmentTest, AnInnerScopePutsBackEverythingTheOuterOneInstalled) {
  const Clock* before = &Clock::current();
  {
    HostEnvironment outer(on("iphone", "/outer", outerClock_));
    Window* outerWindow = Application::shared().keyWindow();
    NavigationController* outerNavigation = &outer.navigation();
    ASSERT_TRUE(Application::shared().openURL("http://example.com"));
    {
      HostEnvironment inner(on("ipad", "/inner", innerClock_));
      EXPECT_EQ(&Clock::current(), &innerClock_);
      EXPECT_EQ(FileSystem::root(), "/inner");
      EXPECT_EQ(Device::current().name, "ipad");
      EXPECT_NE(Application::shared().keyWindow(), outerWindow);
      EXPECT_EQ(Application::shared().keyWindow()->rootViewController(), &inner.navigation());
      EXPECT_TRUE(Application::shared().openedURLs().empty());
    }
    EXPECT_EQ(&Clock::current(), &outerClock_);
    EXPECT_EQ(FileSystem::root(), "/outer");
    EXPECT_EQ(Device::current().name, "iphone");
    EXPECT_EQ(Application::shared().keyWindow(), outerWindow);
    EXPECT_EQ(Application::shared().keyWindow()->rootViewController(), outerNavigation);
    EXPECT_EQ(Application::shared().openedURLs(), std::vector<std::string>{"http://example.com"});
    // The pane read the inner device at load, so the outer one's is loaded again.
    EXPECT_EQ(loads_, (std::vector<std::string>{"iphone", "ipad", "iphone"}));
  }
  EXPECT_EQ(&Clock::current(), before);
  EXPECT_EQ(FileSystem::root(), "/");
  EXPECT_EQ(Application::shared().keyWindow(), nullptr);
  EXPECT_EQ(loads_.size(), 3u);
}

TEST_F(HostEnvironmentTest, EndingDropsThePagesWorkAndRunsTheRestOnItsOwnClock) {
  std::vector<std::string> ran;
  {
    HostEnvironment host(on("iphone", "/device", outerClock_));
    pushPage(host).later(5'000'000, ran, "page");
    RunLoop::main().post([&ran] { ran.push_back("unscoped"); }, 600'000'000);
    RunLoop::main().advance(1'000'000);
    EXPECT_TRUE(ran.empty());
  }
  // Nothing is left for whatever runs next on the system clock.
  EXPECT_EQ(ran, std::vector<std::string>{"unscoped"});
  EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
}

TEST_F(HostEnvironmentTest, RestartIsANewStartOnAnotherDeviceUnderTheSameClockAndRoot) {
  std::vector<std::string> ran;
  HostEnvironment host(on("iphone", "/device", outerClock_));
  pushPage(host).later(100, ran, "old page");
  ASSERT_TRUE(Application::shared().openURL("http://example.com"));

  host.restart(*DeviceProfile::named("iphone6plus"));
  EXPECT_EQ(Device::current().name, "iphone6plus");
  EXPECT_EQ(loads_, (std::vector<std::string>{"iphone", "iphone6plus"}));
  EXPECT_EQ(Application::shared().keyWindow()->rootViewController(), &host.navigation());
  EXPECT_TRUE(host.navigation().viewControllers().empty());
  EXPECT_TRUE(Application::shared().openedURLs().empty());
  EXPECT_EQ(&Clock::current(), &outerClock_);
  EXPECT_EQ(FileSystem::root(), "/device");
  RunLoop::main().advance(1'000);
  EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace vl
