/*
 * Checks the conversion between colours and hue, saturation and brightness with one table for each
 * direction. Hue is a fraction of a full turn, so the pure and mixed primaries fall on sixths.
 * Components are compared within 1e-12 because fractions such as 1/3 have no exact binary form.
 */
#include "values/HSVColor.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

// Dark teal, for example: blue is largest at 0.5, giving the brightness, and the smallest channel
// is 0, giving saturation 1. Its hue is (4 + (0 - 0.25) / 0.5) / 6 = 7/12. Greys have no spread
// between channels, so their hue is expected to be 0, and black also has saturation 0.
TEST(HSVColor, FromColourTable) {
  struct Case {
    const char* name;
    Colour colour;
    HSVColor expected;
  } cases[] = {
      {"red", {1, 0, 0}, {0, 1, 1}},
      {"green", {0, 1, 0}, {1.0 / 3, 1, 1}},
      {"blue", {0, 0, 1}, {2.0 / 3, 1, 1}},
      {"yellow", {1, 1, 0}, {1.0 / 6, 1, 1}},
      {"cyan", {0, 1, 1}, {0.5, 1, 1}},
      {"magenta", {1, 0, 1}, {5.0 / 6, 1, 1}},
      {"orange", {1, 0.5, 0}, {1.0 / 12, 1, 1}},
      {"red towards magenta wraps below 1", {1, 0, 0.5}, {11.0 / 12, 1, 1}},
      {"dark teal", {0, 0.25, 0.5, 0.2}, {7.0 / 12, 1, 0.5}},
      {"mid grey", {0.5, 0.5, 0.5}, {0, 0, 0.5}},
      {"pale", {1, 0.8, 0.8}, {0, 0.2, 1}},
      {"white", {1, 1, 1}, {0, 0, 1}},
      {"black", {0, 0, 0}, {0, 0, 0}},
      {"clear", Colour::clear(), {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HSVColor got{9, 9, 9};  // every field is overwritten
    HSVColorFromUIColor(c.colour, got);
    EXPECT_NEAR(got.h, c.expected.h, 1e-12);
    EXPECT_NEAR(got.s, c.expected.s, 1e-12);
    EXPECT_NEAR(got.v, c.expected.v, 1e-12);
  }
}

// A hue of -0.25 becomes 0.75, or 4.5 sixths: halfway from blue to magenta, hence red 0.5 and blue
// 1. With saturation 0 the hue has no effect.
TEST(HSVColor, BackToColourBySector) {
  struct Case {
    HSVColor hsv;
    Colour expected;
  } cases[] = {
      {{0, 1, 1}, {1, 0, 0}},           {{1, 1, 1}, {1, 0, 0}},  // hue 1 is red again
      {{1.0 / 6, 1, 1}, {1, 1, 0}},     {{1.0 / 3, 1, 1}, {0, 1, 0}},
      {{0.5, 1, 0.5}, {0, 0.5, 0.5}},   {{2.0 / 3, 0.5, 1}, {0.5, 0.5, 1}},
      {{5.0 / 6, 1, 1}, {1, 0, 1}},     {{11.0 / 12, 1, 1}, {1, 0, 0.5}},
      {{0.3, 0, 0.25}, {0.25, 0.25, 0.25}},
      // The hue goes round: taken modulo 1, never clamped.
      {{1.25, 1, 1}, {0.5, 1, 0}},      {{2.5, 1, 1}, {0, 1, 1}},
      {{-0.25, 1, 1}, {0.5, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.hsv));
    Colour got = Colour::fromHSB(c.hsv.h, c.hsv.s, c.hsv.v, 0.4);
    EXPECT_NEAR(got.red(), c.expected.red(), 1e-12);
    EXPECT_NEAR(got.green(), c.expected.green(), 1e-12);
    EXPECT_NEAR(got.blue(), c.expected.blue(), 1e-12);
    // Compared exactly, since alpha takes no part in the conversion.
    EXPECT_EQ(got.alpha(), 0.4);
  }
}

}  // namespace
}  // namespace vl
