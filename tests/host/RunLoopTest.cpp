#include "host/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/foundation/Clock.h"

namespace vl {
namespace {

TEST(RunLoop, DelayedTasksRunExactlyWhenDueInDueOrder) {
  ManualClock clock;
  RunLoop loop(&clock);
  std::vector<std::string> ran;
  loop.post([&] { ran.push_back("b@300000"); }, 300'000);
  loop.post([&] { ran.push_back("a@200000"); }, 200'000);
  loop.post([&] { ran.push_back("now"); });
  loop.advance(0);
  EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
  loop.advance(199'999);
  EXPECT_EQ(ran.size(), 1u);
  loop.advance(1);
  EXPECT_EQ(ran.back(), "a@200000");
  // A task posting more work within the span has it run in the same advance.
  loop.post([&] { loop.post([&] { ran.push_back("chained"); }, 50); }, 50);
  loop.advance(100'000);
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "a@200000", "chained", "b@300000"}));
  EXPECT_EQ(clock.monotonicMicros(), 300'000);
}

TEST(RunLoop, ScopedTasksAreDroppedOnceTheirOwnerIsGone) {
  ManualClock clock;
  RunLoop loop(&clock);
  int ran = 0;
  auto scope = std::make_unique<TaskScope>();
  loop.post(*scope, [&] { ++ran; }, 10);
  scope.reset();
  loop.advance(100);
  EXPECT_EQ(ran, 0);
  auto id = loop.post([&] { ++ran; }, 10);
  loop.cancel(id);
  loop.advance(100);
  EXPECT_EQ(ran, 0);
}

TEST(RunLoop, TasksPostedFromAnotherThreadRunOnTheLoop) {
  RunLoop loop;
  std::thread::id ranOn;
  std::thread poster([&] { loop.post([&] { ranOn = std::this_thread::get_id(); }); });
  poster.join();
  EXPECT_TRUE(loop.runUntil([&] { return ranOn != std::thread::id(); }, 5'000'000));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A worker hands its result back while the main thread moves a manual clock
// (the colour map does this): every task runs, and under ThreadSanitizer the
// clock's reading in post must not race with its advance.
TEST(RunLoop, TasksPostedFromAnotherThreadWhileAManualClockMovesAllRun) {
  constexpr int kTasks = 2000;
  ManualClock clock;
  RunLoop loop(&clock);
  int ran = 0;
  std::atomic<bool> posted{false};
  std::thread poster([&] {
    for (int i = 0; i < kTasks; ++i) loop.post([&] { ++ran; }, 1);
    posted = true;
  });
  while (!posted) loop.advance(1);
  poster.join();
  loop.advance(1);
  EXPECT_EQ(ran, kTasks);
}

}  // namespace
}  // namespace vl
