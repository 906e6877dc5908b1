// Text broken into lines and shortened to fit.

#include "host/render/TextPainter.h"

#include <gtest/gtest.h>

#include "host/render/Canvas.h"

namespace vl {
namespace {

class TextPainterTest : public ::testing::Test {
 protected:
  void SetUp() override { text_.setFont({"DejaVu Sans", 13, false}); }
  Canvas canvas_{{1, 1}, 2};
  // Declared after canvas_ because it is built on that canvas's cairo context, and so also
  // destroyed before it.
  TextPainter text_{canvas_.cairo()};
};

TEST_F(TextPainterTest, WrappedLinesFitAndKeepEveryWord) {
  struct Case {
    std::string text;
    double width;
    // A range, since the number of lines depends on the widths of the face. Empty text still gives
    // one line.
    std::size_t minLines, maxLines;
  } cases[] = {
      {"", 100, 1, 1},
      {"short", 100, 1, 1},
      {"Moves and sizes the artwork on the lock screen, in points from where it normally sits.", 290, 2, 4},
      {"one\ntwo", 290, 2, 2},
      {"Averyveryverylongwordwithoutanyspaces", 60, 3, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> lines = text_.wrap(c.text, c.width);
    EXPECT_GE(lines.size(), c.minLines);
    EXPECT_LE(lines.size(), c.maxLines);
    std::string joined;
    for (const auto& l : lines) {
      EXPECT_LE(text_.width(l), c.width) << l;
      joined += l;
    }
    // Breaks use up spaces and newlines, so the comparison is made without them: "one\ntwo" is
    // expected as "onetwo". From the joined lines just the spaces are taken out, so a newline left
    // inside a line fails the test.
    std::string expected = c.text;
    std::erase_if(expected, [](char ch) { return ch == ' ' || ch == '\n'; });
    std::erase_if(joined, [](char ch) { return ch == ' '; });
    EXPECT_EQ(joined, expected);
  }
}

TEST_F(TextPainterTest, TruncatedTextEndsInAnEllipsisAndFits) {
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    std::string text;
    double width;
    std::size_t characterBytes;  // what one character of the text takes
  } cases[] = {
      {"Horizontal offset", 60, 1},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 40, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string shown = text_.truncated(c.text, c.width);
    // Makes sure that something is kept before the ellipsis, and that the subtraction below can't
    // wrap round.
    ASSERT_GT(shown.size(), ellipsis.size());
    std::string kept = shown.substr(0, shown.size() - ellipsis.size());
    EXPECT_EQ(shown.substr(kept.size()), ellipsis);
    // True when the kept part is the beginning of the text: rfind from position 0 can match
    // nowhere else.
    EXPECT_EQ(c.text.rfind(kept, 0), 0u);
    EXPECT_EQ(kept.size() % c.characterBytes, 0u);  // never part of a character
    EXPECT_LE(text_.width(shown), c.width);
    // As much as fits: one character more would not.
    EXPECT_GT(text_.width(c.text.substr(0, kept.size() + c.characterBytes) + ellipsis), c.width);
  }
  // The two ends: text that fits comes back as it is, and a width too small for the ellipsis
  // itself gives an empty string.
  EXPECT_EQ(text_.truncated("fits", 200), "fits");
  EXPECT_EQ(text_.truncated("no room even for the ellipsis", 2), "");
}

// The system face has the phone's widths; a character it lacks (the delete
// key's arrow) is set in the fallback face rather than drawn as a box.
TEST(TextPainterFaceTest, SystemFaceMeasuresLikeTheFaceItNamesAndFallsBackForMissingGlyphs) {
  Canvas canvas{{1, 1}, 2};
  TextPainter system{canvas.cairo()}, liberation{canvas.cairo()}, dejavu{canvas.cairo()};
  auto width = [](TextPainter& painter, const Font& font, std::string_view text) {
    // The three painters share one canvas, so the font is set again before each measurement.
    painter.setFont(font);
    return painter.width(text);
  };
  const std::string label = "More lock screen settings", key = "\xE2\x8C\xAB";
  EXPECT_DOUBLE_EQ(width(system, Font::boldSystemFontOfSize(17), label),
                   width(liberation, {"Liberation Sans", 17, true}, label));
  // Guards the equality above: if both faces gave this label the same width, a system face that
  // fell back would pass unnoticed.
  EXPECT_NE(width(system, Font::boldSystemFontOfSize(17), label),
            width(dejavu, {Font::kFallbackFamily, 17, true}, label));
  EXPECT_DOUBLE_EQ(width(system, Font::systemFontOfSize(17), key),
                   width(dejavu, {Font::kFallbackFamily, 17, false}, key));
}

}  // namespace
}  // namespace vl
