/*
 * Checks a round cursor made of two layers, a ring with a coloured dot over it: their geometry,
 * the ring's switch between a normal and a gray look as the colour changes, and their growth while
 * editing. The tests set a colour or the editing flag, then read the layers and the shared
 * animation log. The fixture clears that log before each test, so the record counts start from
 * zero.
 */
#include "kit/PKColorCursor.h"

#include <gtest/gtest.h>

#include "host/ui/AnimationLog.h"
#include "tests/kit/KitTestSupport.h"

namespace vl {
namespace {

using ColorCursor = test::KitTest;

const Colour kNormalBorder = Colour::white(0.65, 1), kNormalFill = Colour::white(1, 0.7);
// The gray look is black at low alpha, so it darkens whatever lies beneath the ring.
const Colour kGrayBorder = Colour::white(0, 0.3), kGrayFill = Colour::white(0, 0.2);

TEST_F(ColorCursor, NewCursorIsAWhiteDotInTheGrayRing) {
  auto cursor = PKColorCursor::colorCursorWithPoint({-14, -14});
  EXPECT_EQ(cursor->frame(), Rect(-14, -14, 28, 28));
  EXPECT_FALSE(cursor->userInteractionEnabled());
  EXPECT_EQ(cursor->backgroundColor(), Colour::clear());

  const Layer& ring = cursor->backLayer();
  EXPECT_EQ(ring.frame(), Rect(0, 0, 28, 28));
  EXPECT_EQ(ring.cornerRadius(), 14);
  EXPECT_EQ(ring.borderWidth(), 0.5);  // one pixel at scale 2
  const Layer& dot = cursor->colorLayer();
  // The dot is centred in the ring, (28 - 17) / 2 = 5.5, and a corner radius of half its width
  // makes it a circle.
  EXPECT_EQ(dot.frame(), Rect(5.5, 5.5, 17, 17));
  EXPECT_EQ(dot.cornerRadius(), 8.5);
  ASSERT_EQ(cursor->layer().sublayers().size(), 2u);
  EXPECT_EQ(cursor->layer().sublayers()[1].get(), &dot) << "the dot lies over the ring";

  EXPECT_EQ(cursor->color(), Colour::white(1));
  EXPECT_EQ(dot.backgroundColor(), Colour::white(1));
  EXPECT_TRUE(cursor->isGrayCursor());
  EXPECT_EQ(ring.borderColor(), kGrayBorder);
  EXPECT_EQ(ring.backgroundColor(), kGrayFill);
}

TEST_F(ColorCursor, RingTurnsGrayOnlyOnLightColours) {
  struct Step {
    const char* name;
    Colour colour;
    // Gray is expected only with brightness above 0.7 and saturation below 0.4, both strict. Pale
    // pink (1, 0.7, 0.7) has brightness 1 and saturation 0.3, so it counts as light; (1, 0.6, 0.6)
    // has saturation 0.4 and does not. One cursor goes through the steps in order, so the ring is
    // seen switching both ways.
    bool gray;
  } steps[] = {
      {"pure red", {1, 0, 0}, false},
      {"very light gray", Colour::white(0.9), true},
      {"pale pink, still light", {1, 0.7, 0.7}, true},
      {"brightness exactly 0.7 is not light", Colour::white(0.7), false},
      {"light again", Colour::white(0.95), true},
      {"saturation exactly 0.4 is not light", {1, 0.6, 0.6}, false},
      {"dark blue", {0, 0, 0.5}, false},
  };
  auto cursor = PKColorCursor::colorCursorWithPoint({0, 0});
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    cursor->setColor(s.colour);
    EXPECT_EQ(cursor->colorLayer().backgroundColor(), s.colour);
    EXPECT_EQ(cursor->isGrayCursor(), s.gray);
    EXPECT_EQ(cursor->backLayer().borderColor(), s.gray ? kGrayBorder : kNormalBorder);
    EXPECT_EQ(cursor->backLayer().backgroundColor(), s.gray ? kGrayFill : kNormalFill);
  }
  EXPECT_TRUE(AnimationLog::shared().records().empty()) << "colour changes show at once";
}

TEST_F(ColorCursor, GrowsAndShrinksOnlyWhenEditingChanges) {
  auto cursor = PKColorCursor::colorCursorWithPoint({0, 0});
  // The log's records name a layer by its address, so the pointers are kept for comparing.
  const Layer* ring = &cursor->backLayer();
  const Layer* dot = &cursor->colorLayer();

  cursor->setEditing(false);  // already resting
  EXPECT_TRUE(AnimationLog::shared().records().empty());

  cursor->setEditing(true);
  // The repeat must change nothing; if it animated again, the log would hold two records.
  cursor->setEditing(true);
  EXPECT_TRUE(cursor->editing());
  EXPECT_EQ(ring->transform(), Transform::scale(1.6, 1.6, 1));
  EXPECT_EQ(dot->transform(), Transform::scale(1.4, 1.4, 1));
  auto records = AnimationLog::shared().records();
  ASSERT_EQ(records.size(), 1u) << "one grow animation, and nothing implicit";
  EXPECT_EQ(records[0].duration, 0.1);
  EXPECT_FALSE(records[0].implicit);
  EXPECT_EQ(records[0].properties,
            (std::vector<AnimatedProperty>{{ring, "transform"}, {dot, "transform"}}));

  cursor->setEditing(false);
  EXPECT_TRUE(ring->transform().isIdentity());
  EXPECT_TRUE(dot->transform().isIdentity());
  EXPECT_EQ(AnimationLog::shared().durations(ring, "transform"), (std::vector<double>{0.1, 0.1}));
  // One record for growing and one for shrinking, each covering both layers.
  EXPECT_EQ(AnimationLog::shared().records().size(), 2u);
}

}  // namespace
}  // namespace vl
