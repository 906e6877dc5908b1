/*
 * Checks that a HostEnvironment behaves as a scope: while it lives, the process-wide clock, file
 * root, device and application answer with what it installed, and its end puts back what was there
 * before. The tests nest such scopes, restart one and turn its device, reading the results through
 * the same static accessors the app uses. Time is a ManualClock, so delayed work runs when a test
 * advances the run loop or when an environment ends. Work posted by a page goes through the page's
 * own task scope and is dropped with the page, while unscoped work is still run at the end.
 */
#include "host/ui/HostEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/foundation/Clock.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/RunLoop.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

namespace vl {
namespace {

// A page that schedules work on itself, as the pane's pages do.
class SchedulingPage : public ViewController {
 public:
  // Posts through the page's own scope, which ties the work to the page's life. The task holds ran
  // by reference, so the vector has to outlive whatever may still run the task.
  void later(std::int64_t micros, std::vector<std::string>& ran, std::string what) {
    RunLoop::main().post(scope_, [&ran, what] { ran.push_back(what); }, micros);
  }

 private:
  TaskScope scope_;
};

// Hands the page to the navigation controller, which owns it from then on. The reference is taken
// before the move and is good only while the controller keeps the page.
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

  // One entry per pane load, in order, so a test can tell a reload from a device that merely
  // changed. As fixture members, the log and the clocks outlive the environments that point to
  // them.
  std::vector<std::string> loads_;
  ManualClock outerClock_, innerClock_;
};

TEST_F(HostEnvironmentTest, AnInnerScopePutsBackEverythingTheOuterOneInstalled) {
  const Clock* before = &Clock::current();
  {
    HostEnvironment outer(on("iphone", "/outer", outerClock_));
    Window* outerWindow = Application::shared().keyWindow();
    NavigationController* outerNavigation = &outer.navigation();
    // Opened before the inner scope starts, so the list has something to lose: the inner
    // application must begin with none, and the outer one must get this URL back.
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
  // Still three: ending the outermost scope loads no pane again.
  EXPECT_EQ(loads_.size(), 3u);
}

// A test that needs one value (here a clock) gives only that; a device it
// changes under the running app is put back too.
TEST_F(HostEnvironmentTest, AScopeKeepsWhatItIsNotGivenAndPutsBackADeviceChangedUnderIt) {
  HostEnvironment outer(on("iphone", "/outer", outerClock_));
  {
    // Given neither a device nor a pane loader, so the root and the device stay the outer scope's
    // and no load is added.
    HostEnvironment inner({.clock = &innerClock_});
    EXPECT_EQ(&Clock::current(), &innerClock_);
    EXPECT_EQ(FileSystem::root(), "/outer");
    EXPECT_EQ(Device::current().name, "iphone");
    inner.setDevice(*DeviceProfile::named("ipad"));
    EXPECT_EQ(Device::current().name, "ipad");
    EXPECT_EQ(loads_, std::vector<std::string>{"iphone"});  // the pane keeps what it read at load
  }
  EXPECT_EQ(&Clock::current(), &outerClock_);
  EXPECT_EQ(Device::current().name, "iphone");
}

TEST_F(HostEnvironmentTest, EndingDropsThePagesWorkAndRunsTheRestOnItsOwnClock) {
  // Declared outside the block because the unscoped task writes to it while the environment is
  // ending.
  std::vector<std::string> ran;
  {
    HostEnvironment host(on("iphone", "/device", outerClock_));
    pushPage(host).later(5'000'000, ran, "page");
    RunLoop::main().post([&ran] { ran.push_back("unscoped"); }, 600'000'000);
    // Only 1 s passes, while the page's work is due at 5 s and the other at 600 s. Whatever is in
    // ran after the block was therefore run by the environment's end.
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
  // Goes well past the 100 microseconds the old page asked for, so its task would show up here had
  // it survived the restart.
  RunLoop::main().advance(1'000);
  EXPECT_TRUE(ran.empty());
}

TEST_F(HostEnvironmentTest, TurningTheDeviceGivesTheWindowTheBarAndEveryPageTheNewScreen) {
  {
    HostEnvironment host(on("iphone", "/root", outerClock_));
    // Two pages are pushed so that the covered one is checked too: it must be resized although it
    // is not showing.
    SchedulingPage& below = pushPage(host);
    SchedulingPage& top = pushPage(host);
    top.presentViewController(std::make_unique<ViewController>(), false);
    View& presented = top.presentedViewController()->view();
    // Sideways a phone hides its status bar and lowers its navigation bar.
    struct Case {
      Orientation orientation;
      Rect screen, bar;
    } cases[] = {
        {Orientation::Landscape, {0, 0, 568, 320}, {0, 0, 568, 32}},
        {Orientation::Landscape, {0, 0, 568, 320}, {0, 0, 568, 32}},  // already so: nothing moves
        {Orientation::Portrait, {0, 0, 320, 568}, {0, 20, 320, 44}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(orientationName(c.orientation));
      Application::shared().setOrientation(c.orientation);
      EXPECT_EQ(Screen::bounds(), c.screen);
      EXPECT_EQ(Application::shared().keyWindow()->frame(), c.screen);
      EXPECT_EQ(host.navigation().navigationBar().frame(), c.bar);
      // A page fills the screen below the bar. Landscape gives (0, 32, 568, 288); in portrait the
      // bar ends at 20 + 44 = 64, which gives (0, 64, 320, 504). The presented page covers the
      // whole screen instead.
      const Rect page(0, c.bar.maxY(), c.screen.width(), c.screen.height() - c.bar.maxY());
      EXPECT_EQ(below.view().frame(), page);
      EXPECT_EQ(top.view().frame(), page);
      EXPECT_EQ(presented.frame(), c.screen);
    }
    // Ends the scope while turned, so that there is an orientation to put back.
    Application::shared().setOrientation(Orientation::Landscape);
  }
  // The scope puts back the device as it was, held as it was.
  EXPECT_EQ(Device::orientation(), Orientation::Portrait);
}

}  // namespace
}  // namespace vl
