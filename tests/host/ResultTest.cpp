/*
 * Checks that the outcome of a fallible call holds either a value or the reason for its failure,
 * that the try macros end a chain of steps at the first failure, and that misuse aborts a build
 * with assertions on. Two small helpers succeed or fail on demand, and a third chains them and
 * counts its progress through the caller's int. The death tests are compiled only without NDEBUG;
 * with it, one skipped test takes their place.
 */
#include "host/foundation/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "host/foundation/RunLoop.h"
#include "host/prefs/PSListController.h"
#include "host/prefs/Selectors.h"
#include "host/ui/GraphicsContext.h"

namespace vl {
namespace {

Result<std::unique_ptr<int>> parsed(bool good) {
  if (!good) return Failure{"no number"};
  return std::make_unique<int>(7);
}

Status saved(bool good) {
  if (!good) return Failure{"disk full"};
  return {};
}

TEST(Result, CarriesTheValueOrTheReasonAndPrintsWhichForTests) {
  auto good = parsed(true);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(**good, 7);
  std::unique_ptr<int> taken = std::move(good).value();  // move-only values leave whole
  EXPECT_EQ(*taken, 7);

  auto bad = parsed(false);
  EXPECT_FALSE(bad.ok());
  EXPECT_FALSE(static_cast<bool>(bad));
  EXPECT_EQ(bad.reason(), "no number");
  EXPECT_EQ(testing::PrintToString(bad), "failure: no number");

  EXPECT_TRUE(saved(true).ok());
  EXPECT_EQ(testing::PrintToString(saved(true)), "ok");
  EXPECT_EQ(saved(false).reason(), "disk full");
}

// Steps chained with VL_TRY stop at the first failure and pass it on whole.
Result<int> doubled(bool parseOk, bool saveOk, int* steps) {
  // With both flags true the count reaches 2 and 7 * 2 gives 14. A failed parse returns before the
  // first increment, and a failed save leaves the count at 1.
  VL_TRY_ASSIGN(std::unique_ptr<int> n, parsed(parseOk));
  ++*steps;
  VL_TRY(saved(saveOk));
  ++*steps;
  return *n * 2;
}

TEST(Result, TryPassesTheFirstFailureOnAndBindsValues) {
  int steps = 0;
  EXPECT_EQ(doubled(true, true, &steps).value(), 14);
  EXPECT_EQ(steps, 2);
  steps = 0;
  EXPECT_EQ(doubled(false, true, &steps).reason(), "no number");
  EXPECT_EQ(steps, 0);
  steps = 0;
  EXPECT_EQ(doubled(true, false, &steps).reason(), "disk full");
  EXPECT_EQ(steps, 1);
}

#ifdef NDEBUG
TEST(ProgrammerErrors, AreCheckedInDebugBuildsOnly) { GTEST_SKIP() << "assertions are off (NDEBUG)"; }
#else
class OnePage : public PSListController {
 public:
  void act() { ++acted; }
  int acted = 0;
};
class OtherPage : public PSListController {};

TEST(ProgrammerErrorsDeathTest, StopADebugBuild) {
  // This style runs the test binary afresh for each death check instead of only forking, which
  // matters because the last check starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)parsed(false).value(), "the value of a failed result");
  EXPECT_DEATH((void)parsed(true).reason(), "the reason of a successful result");
  EXPECT_DEATH(GraphicsContext::pop(), "never pushed");

  Selectors table;
  table.action("act", &OnePage::act);
  OnePage one;
  (*table.findAction("act"))(one);
  EXPECT_EQ(one.acted, 1);
  // The action was registered from a member of OnePage, so sharing the base class is not enough to
  // receive it.
  OtherPage other;
  EXPECT_DEATH((*table.findAction("act"))(other), "page of another class");

  // Posting from another thread is what the main loop is for; running it there is not.
  EXPECT_DEATH(std::thread([] { RunLoop::main().runDue(); }).join(), "on the main thread");
}
#endif

}  // namespace
}  // namespace vl
