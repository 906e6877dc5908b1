#include "host/ui/Slider.h"

#include <gtest/gtest.h>

#include <limits>

namespace vl {
namespace {

// A value read from a settings file someone edited may be anything a float holds.
TEST(Slider, KeepsItsThumbOnTheTrackWhateverValueItIsGiven) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float given, shown;
  } cases[] = {{12, 12}, {-500, -160}, {500, 160}, {kInf, 160}, {-kInf, -160},
               {std::numeric_limits<float>::quiet_NaN(), -160}};
  Slider slider(Rect{0, 0, 200, 30});
  slider.setMinimumValue(-160);
  slider.setMaximumValue(160);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    slider.setValue(c.given);
    EXPECT_EQ(slider.value(), c.shown);
  }
}

}  // namespace
}  // namespace vl
