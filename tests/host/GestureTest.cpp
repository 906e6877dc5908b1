// Tap and pan recognisers driven by the event generator.

#include <gtest/gtest.h>

#include <vector>

#include "host/foundation/Clock.h"
#include "host/foundation/RunLoop.h"
#include "host/ui/EventGenerator.h"
#include "host/ui/HostEnvironment.h"
#include "host/ui/PanGestureRecognizer.h"
#include "host/ui/TapGestureRecognizer.h"
#include "host/ui/View.h"

namespace vl {
namespace {

// One call of a recogniser's action as the test saw it. The defaulted equality lets a whole log be
// compared with the expected sequence in one check; when no touch is left, the location stays at
// the default Point.
struct Seen {
  GestureRecognizerState state;
  std::size_t touches;
  Point location;  // of touch 0 in the recogniser's view, when there is one
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << static_cast<int>(s.state) << " with " << s.touches << " at (" << s.location.x << ", " << s.location.y << ")";
}

// A window with a target view at (50, 100); a cursor-like child of it takes no touches.
class Gestures : public testing::Test {
 protected:
  Gestures() {
    target = root.addSubview(std::make_unique<View>(Rect(50, 100, 200, 100)));
    passive = target->addSubview(std::make_unique<View>(Rect(0, 0, 40, 40)));
    passive->setUserInteractionEnabled(false);
  }
  // Logs each action of a new recogniser on the target. The callback keeps a pointer to an element
  // of seen and the caller gets a reference to the same one, so seen must not reallocate
  // afterwards: a test that watches twice reserves two places first.
  template <class R>
  std::vector<Seen>& watch() {
    auto* r = target->addGestureRecognizer(std::make_unique<R>());
    auto* log = &seen.emplace_back();
    r->addTarget(this, [log](GestureRecognizer& g) {
      log->push_back({g.state(), g.numberOfTouches(),
                      g.numberOfTouches() ? g.locationOfTouch(0, g.view()) : Point{}});
    });
    return *log;
  }

  ManualClock clock;
  HostEnvironment host{{.clock = &clock}};
  View root{Rect(0, 0, 320, 480)};
  View* target;
  View* passive;
  std::vector<std::vector<Seen>> seen;
};

TEST_F(Gestures, TapEndsWithItsTouchInTheViewsCoordinates) {
  seen.reserve(2);
  auto& taps = watch<TapGestureRecognizer>();
  auto& pans = watch<PanGestureRecognizer>();
  EventGenerator finger;
  // The point is in the passive child's coordinates. That child sits at the target's origin, so
  // the expected location in the target is (10, 20) as well.
  ASSERT_TRUE(finger.tap(*passive, {10, 20}));  // through the passive child
  EXPECT_EQ(finger.touchedView(), target);
  EXPECT_EQ(taps, (std::vector<Seen>{{GestureRecognizerState::Ended, 1, {10, 20}}}));
  EXPECT_TRUE(pans.empty()) << "no movement, no pan";
  EXPECT_FALSE(finger.tap(root, {-5, 10})) << "nothing there takes the touch";
}

TEST_F(Gestures, DragPansThroughItsStatesAsTimePasses) {
  seen.reserve(2);
  auto& taps = watch<TapGestureRecognizer>();
  auto& pans = watch<PanGestureRecognizer>();
  bool halfway = false;
  // Due at 150 ms, inside the 300 ms drag, so it runs only if the drag lets the run loop advance
  // along with the clock.
  RunLoop::main().post([&] { halfway = true; }, 150'000);
  EventGenerator finger;
  const std::int64_t start = clock.monotonicMicros();
  ASSERT_TRUE(finger.drag(root, {60, 110}, {90, 170}, 3, 0.3));
  EXPECT_EQ(clock.monotonicMicros() - start, 300'000);
  EXPECT_TRUE(halfway) << "the run loop ran what fell due";
  // Three steps from (60, 110) to (90, 170) land on (70, 130), (80, 150) and (90, 170). Less the
  // target's origin (50, 100), these give the three locations; the touch-down itself logs nothing.
  EXPECT_EQ(pans, (std::vector<Seen>{{GestureRecognizerState::Began, 1, {20, 30}},
                                     {GestureRecognizerState::Changed, 1, {30, 50}},
                                     {GestureRecognizerState::Changed, 1, {40, 70}},
                                     {GestureRecognizerState::Ended, 0, {}}}));
  EXPECT_TRUE(taps.empty()) << "a finger that strays is no tap";
}

TEST_F(Gestures, AFingerTakenAwayCancelsAPanUnderWayAndIsNoTap) {
  seen.reserve(2);
  auto& taps = watch<TapGestureRecognizer>();
  auto& pans = watch<PanGestureRecognizer>();
  EventGenerator finger;
  ASSERT_TRUE(finger.touchDown(root, {60, 110}));
  finger.touchCancel();
  EXPECT_TRUE(taps.empty()) << "a finger taken away before it moved is no tap";
  ASSERT_TRUE(finger.touchDown(root, {60, 110}));
  finger.touchMove({70, 130});
  finger.touchCancel();
  finger.touchUp();  // nothing is left to lift
  // Only the second touch shows up here: the first was cancelled before any move, so its pan never
  // began.
  EXPECT_EQ(pans, (std::vector<Seen>{{GestureRecognizerState::Began, 1, {20, 30}},
                                     {GestureRecognizerState::Cancelled, 0, {}}}));
  EXPECT_TRUE(taps.empty());
}

TEST_F(Gestures, SmallWobbleIsStillATap) {
  auto& taps = watch<TapGestureRecognizer>();
  EventGenerator finger;
  // The finger ends 6 across and 8 down from its start, 10 points away, and the tap reports that
  // end point.
  ASSERT_TRUE(finger.drag(*target, {10, 10}, {16, 18}, 2, 0.1));
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0], (Seen{GestureRecognizerState::Ended, 1, {16, 18}}));
}

}  // namespace
}  // namespace vl
