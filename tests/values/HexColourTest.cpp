#include "values/HexColour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "values/HSVColor.h"

namespace vl {
namespace {

TEST(HexColour, ReadingTable) {
  struct Case {
    std::optional<std::string> text;
    Colour expected;
  } cases[] = {
      {"#1F334A", {31 / 255.0, 51 / 255.0, 74 / 255.0, 1}},
      {"#1f334a", {31 / 255.0, 51 / 255.0, 74 / 255.0, 1}},
      {"1F334A", {0x0F / 255.0, 0x33 / 255.0, 0x4A / 255.0, 1}},  // the first character is skipped unseen
      {"#", Colour::black()},
      {"#zz", Colour::black()},
      {"", Colour::black()},
      {"#12", {0, 0, 0x12 / 255.0, 1}},
      {"#11223344", {0x22 / 255.0, 0x33 / 255.0, 0x44 / 255.0, 1}},   // only the low 24 bits count
      {"#1122334455", {0x33 / 255.0, 0x44 / 255.0, 0x55 / 255.0, 1}},  // beyond 32 bits: the last six digits
      {"#0x12", Colour::black()},                                     // reads "0", stops at the x
      {"# 12", Colour::black()},                                      // no white space skipped
      {" 12", {0, 0, 0x12 / 255.0, 1}},                               // the space stands where "#" would
      {"#12 34", {0, 0, 0x12 / 255.0, 1}},
      {"\xC3\xA9" "abcdef", {0xab / 255.0, 0xcd / 255.0, 0xef / 255.0, 1}},  // a two-byte first character
      {std::nullopt, Colour::clear()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(no value)"));
    Colour got = c.text ? colourFromHexString(*c.text) : colourFromHexString(std::nullopt);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(HexColour, WritingTruncatesEachComponent) {
  struct Case {
    Colour colour;
    const char* expected;
  } cases[] = {
      {{1, 0.5, 0, 0.3}, "#ff7f00"},  // 127.5 truncates to 127; alpha is ignored
      {{127.9 / 255, 0, 0}, "#7f0000"},
      {{(128 - 1e-6) / 255, 0, 0}, "#7f0000"},  // a real fraction below a step is still cut off
      {{1, 1, 1, 0}, "#ffffff"},
      {{0, 0, 0}, "#000000"},
      {{0x12 / 255.0, 0xab / 255.0, 0x0c / 255.0}, "#12ab0c"},
      {{-0.5, 1.5, 0}, "#00ff00"},  // outside 0..1: taken to the nearest end
      {{std::nan(""), 0, 0}, "#000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(hexStringFromColour(c.colour), c.expected);
  }
}

// What a user types must be what is stored, even after the picker has taken
// the colour to hue, saturation and brightness and back.
TEST(HexColour, EveryCodeSurvivesTheTripThroughHSV) {
#ifdef VL_SANITIZER_BUILD
  constexpr std::uint32_t stride = 17;  // instrumented builds check a spread-out subset
#else
  constexpr std::uint32_t stride = 1;
#endif
  static constexpr char digits[] = "0123456789abcdef";
  std::string code = "#000000";
  std::uint32_t failures = 0;
  std::string firstFailure;
  for (std::uint32_t n = 0; n < (1u << 24); n += stride) {
    for (int k = 0; k < 6; ++k) code[6 - k] = digits[(n >> (4 * k)) & 0xF];
    Colour c = colourFromHexString(code);
    if (hexStringFromColour(c) != code) {
      ++failures;
      if (firstFailure.empty()) firstFailure = code + " directly";
    }
    HSVColor hsv;
    HSVColorFromUIColor(c, hsv);
    std::string back = hexStringFromColour(Colour::fromHSB(hsv.h, hsv.s, hsv.v, 1));
    if (back != code) {
      ++failures;
      if (firstFailure.empty()) firstFailure = code + " came back as " + back;
    }
  }
  EXPECT_EQ(failures, 0u) << "first: " << firstFailure;
}

}  // namespace
}  // namespace vl
