// Script touches through the program: each says what it landed on and what
// followed, or that nothing there responds. Points are the page's own (the
// navigation bar is above 0); the phone's first page is 504 points tall.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempRoot.h"

namespace vl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct ScriptCase {
  const char* name;
  const char* device;
  const char* script;
  std::vector<std::string> expected;  // each in what the script prints
  const char* absent = "";            // nowhere in it
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class TouchScript : public ::testing::TestWithParam<ScriptCase> {
 protected:
  TempRoot scratch_;
};

TEST_P(TouchScript, PrintsWhatTheTouchDid) {
  const ScriptCase& c = GetParam();
  ProgramResult r = runProgram({"--root", scratch_.path() + "/device", "--device", c.device, "run", "-"},
                       c.script);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  for (const std::string& e : c.expected) EXPECT_THAT(r.out, HasSubstr(e));
  if (*c.absent) {
    EXPECT_THAT(r.out, Not(HasSubstr(c.absent)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TouchScript,
    ::testing::Values(
        ScriptCase{"SwitchFlips", "iphone", "tap 280 256\nexpect-value LSEnabled off\n",
                   {"Tapped Switch at (280, 256)\nSwitch LSEnabled: off\n"}},
        ScriptCase{"RowWithoutActionSaysSo", "iphone", "tap 100 256\n",
                   {"Tapped Label at (100, 256)\nNothing there responds to touches\n"}},
        ScriptCase{"ChoiceIsPickedAndShownBack", "iphone", "tap 100 212\ntap 100 101\ntap 30 -22\nexpect-value LSTheme Midnight\n",
                   {"Pushed Theme\nTapped Label at (100, 101)\nChose Midnight for LSTheme\nTapped Back at (30, -22)\n"
                    "Went back to Velumine\n"}},
        // Rows slide for 0.3 s after a change; a touch meanwhile lands where they rest (here where the
        // switch that left was still fading out).
        ScriptCase{"TouchDuringARowChangeLandsWhereRowsRest", "iphone",
                   "open LockOtherPrefs\nwait 1\ntap 280 220\ntap 280 308\n",
                   {"Switch colourFromArtwork: on\nTapped Switch at (280, 308)\nSwitch ArtworkBG: on\n"}, "NoBlur"},
        ScriptCase{"SupportRowsAfterScrolling", "iphone", "scroll 5000\ntap 100 314\ntap 40 -22\n",
                   {"Scrolled to 387\nTapped Label at (100, 314)\nPressed emailSupport\nPresented "
                    "MailComposeViewController: to: support@mirthwick.com",
                    "Tapped Cancel at (40, -22)\nCancelled the mail\n"}},
        ScriptCase{"DragFromASwitchScrolls", "iphone", "drag 280 256 280 150\nexpect-value LSEnabled on\n",
                   {"Dragged on Switch from (280, 256) to (280, 150)\nScrolled to 95.4\n"}, "Switch LSEnabled"},
        ScriptCase{"ShortPageStays", "ipad", "scroll 300\ndrag 100 600 100 200\n",
                   {"Nothing scrolls there\n", "from (100, 600) to (100, 200)\n"}, "Scrolled to"},
        ScriptCase{"EntryButtonShowsItsDialog", "iphone", "open OffsetPrefs\ntap 290 123\n",
                   {"Tapped Button at (290, 123)\nDialog: \"Horizontal offset\""}},
        // Turned, rows span the wider screen: the switch and the entry button keep to its right edge.
        ScriptCase{"TurnedSwitchKeepsToTheRightEdge", "iphone", "rotate\ntap 530 250\nexpect-value LSEnabled off\n",
                   {"Turned to landscape (568 x 320)\nTapped Switch at (530, 250)\nSwitch LSEnabled: off\n"}},
        ScriptCase{"PageOpenedTurnedSpansTheScreen", "iphone", "rotate landscape\nopen OffsetPrefs\ntap 540 123\n",
                   {"Tapped Button at (540, 123)\nDialog: \"Horizontal offset\""}},
        ScriptCase{"TurnedBackAsBefore", "ipad", "rotate\nrotate\nrotate portrait\ntap 720 256\n",
                   {"Turned to landscape (1024 x 768)\nTurned to portrait (768 x 1024)\nTurned to portrait (768 x "
                    "1024)\nTapped Switch at (720, 256)\nSwitch LSEnabled: off\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TouchScriptErrors, ATouchWhereNothingIsDrawnFails) {
  TempRoot scratch;
  ProgramResult r = runProgram({"--root", scratch.path() + "/device", "run", "-"},
                       "open OffsetPrefs\ntap 290 123\ntap 100 -40\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("nothing at (100, -40) takes touches"));
  EXPECT_THAT(r.err, HasSubstr("stdin:3: step failed: tap 100 -40"));
}

TEST(TouchScriptErrors, BackUnderADialogFailsAndLeavesThePage) {
  TempRoot scratch;
  ProgramResult r = runProgram({"--root", scratch.path() + "/device", "run", "-"},
                               "open OffsetPrefs\ntap-entry LSArtworkSize\nback\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("the way back is covered"));
  EXPECT_THAT(r.err, HasSubstr("stdin:3: step failed: back"));
  EXPECT_THAT(r.out, Not(HasSubstr("Went back")));
}

TEST(TouchScriptErrors, RotateTakesOnlyAnOrientation) {
  TempRoot scratch;
  ProgramResult r = runProgram({"--root", scratch.path() + "/device", "run", "-"}, "rotate sideways\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("\"sideways\" is not an orientation; choose portrait, landscape"));
}

}  // namespace
}  // namespace vl::test
