// Script touches through the program: each says what it landed on and what
// followed, or that nothing there responds. Points are the page's own (the
// navigation bar is above 0); the phone's first page is 504 points tall.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempRoot.h"

namespace vl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One scripted run on one device. Rows are brace lists filled in member order, so a new member
// belongs after absent, with a default, or the existing rows would shift.
struct ScriptCase {
  const char* name;
  const char* device;
  const char* script;
  std::vector<std::string> expected;  // each in what the script prints
  const char* absent = "";            // nowhere in it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in ScriptCase's namespace;
// without it a failing case would be shown as raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

// Every case gets a fixture object of its own and with it a new TempRoot, so a switch turned off
// by one script is on again for the next.
class TouchScript : public ::testing::TestWithParam<ScriptCase> {
 protected:
  TempRoot scratch_;
};

// Expected pieces are searched for one by one and may appear in any order; lines that have to
// follow each other directly are joined into one piece by newlines.
TEST_P(TouchScript, PrintsWhatTheTouchDid) {
  const ScriptCase& c = GetParam();
  ProgramResult r = runProgram({"--root", scratch_.path() + "/device", "--device", c.device, "run", "-"},
                       c.script);
  // A failed step ends the run with status 1. Both streams go into the message: the reason is on
  // err, the steps that worked before it on out.
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  for (const std::string& e : c.expected) EXPECT_THAT(r.out, HasSubstr(e));
  // An empty text is a substring of any output, so its negated check would fail; the first
  // character tells whether the row names one.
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
                   {"Pushed Theme\nTapped Label at (100, 101)\nChose Midnight for LSTheme\nStored LSTheme = \"Midnight\" "
                    "in com.mirthwick.velumine\nPosted com.mirthwick.velumine/ReloadPrefs\nTapped Back at (30, -22)\n"
                    "Went back to Velumine\n"}},
        // Rows slide for 0.3 s after a change; a touch meanwhile lands where they rest (here where the
        // switch that left was still fading out).
        ScriptCase{"TouchDuringARowChangeLandsWhereRowsRest", "iphone",
                   "open LockOtherPrefs\nwait 1\ntap 280 220\ntap 280 308\n",
                   {"Switch colourFromArtwork: on\n", "Tapped Switch at (280, 308)\nSwitch ArtworkBG: on\n"}, "NoBlur"},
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

// A touch on a label without an action still ends with status 0; one that finds no target stops
// the script. The error counts script lines from 1, so the third step is stdin:3.
TEST(TouchScriptErrors, ATouchWhereNothingIsDrawnFails) {
  TempRoot scratch;
  ProgramResult r = runProgram({"--root", scratch.path() + "/device", "run", "-"},
                       "open OffsetPrefs\ntap 290 123\ntap 100 -40\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("nothing at (100, -40) takes touches"));
  EXPECT_THAT(r.err, HasSubstr("stdin:3: step failed: tap 100 -40"));
}

// The dialog raised by tap-entry covers the Back button. The output is checked too, because the
// refusal has to come before the page is left.
TEST(TouchScriptErrors, BackUnderADialogFailsAndLeavesThePage) {
  TempRoot scratch;
  ProgramResult r = runProgram({"--root", scratch.path() + "/device", "run", "-"},
                               "open OffsetPrefs\ntap-entry LSArtworkSize\nback\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("the way back is covered"));
  EXPECT_THAT(r.err, HasSubstr("stdin:3: step failed: back"));
  EXPECT_THAT(r.out, Not(HasSubstr("Went back")));
}

// The message must list the accepted words.
TEST(TouchScriptErrors, RotateTakesOnlyAnOrientation) {
  TempRoot scratch;
  ProgramResult r = runProgram({"--root", scratch.path() + "/device", "run", "-"}, "rotate sideways\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("\"sideways\" is not an orientation; choose portrait, landscape"));
}

// The one JSON line a script's `dump --json` printed.
nlohmann::json dumped(const std::string& out) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '{') return nlohmann::json::parse(line);
  return nullptr;
}

// The first view, depth first, showing `text`.
const nlohmann::json* viewWithText(const nlohmann::json& view, const std::string& text) {
  if (view.value("text", "") == text) return &view;
  for (const auto& child : view["subviews"])
    if (const nlohmann::json* found = viewWithText(child, text)) return found;
  return nullptr;
}

const nlohmann::json* partNamed(const nlohmann::json& dump, const std::string& name) {
  for (const auto& part : dump["drawn"])
    if (part["name"] == name) return &part;
  return nullptr;
}

std::string number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// `tap` takes the page's points: a point on the screen less where the page's view is.
std::string tapAtCentre(const nlohmann::json& dump, const nlohmann::json& rect) {
  const double x = rect[0].get<double>() + rect[2].get<double>() / 2 - dump["screen"][0].get<double>();
  const double y = rect[1].get<double>() + rect[3].get<double>() / 2 - dump["screen"][1].get<double>();
  return "tap " + number(x) + " " + number(y) + "\n";
}

// A script finds a row by its label after scrolling, from where the dump says
// it is drawn, and its tap does what pressing the row does; the drawn parts
// over the page are where touches find them too.
TEST(TouchScriptDump, ARowAndTheDrawnPartsAreTappedWhereTheDumpSaysTheyAre) {
  TempRoot scratch;
  auto run = [&](const std::string& script) {
    ProgramResult r = runProgram({"--root", scratch.path() + "/device", "run", "-"}, script);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    return r;
  };
  const std::string scrolled = "scroll 5000\n";
  nlohmann::json dump = dumped(run(scrolled + "dump --json\n").out);
  ASSERT_TRUE(dump.is_object());
  const nlohmann::json& table = dump["subviews"][0];
  EXPECT_EQ(table["class"], "TableView");
  EXPECT_EQ(table["contentOffset"], nlohmann::json({0, 387}));
  const nlohmann::json* row = viewWithText(dump, "Email support");
  ASSERT_NE(row, nullptr);
  // Its frame is in its cell; on the screen it has moved up by the offset.
  EXPECT_EQ((*row)["screen"][1], 64 + 679 - 387);
  const std::string tapRow = tapAtCentre(dump, (*row)["screen"]);
  ProgramResult tapped = run(scrolled + tapRow + "dump --json\n");
  EXPECT_THAT(tapped.out, HasSubstr("Pressed emailSupport\nPresented MailComposeViewController"));

  // Over the composer, the bars below take no touches; its Cancel does, where the dump puts it.
  nlohmann::json composed = dumped(tapped.out);
  ASSERT_NE(partNamed(composed, "Mail composer"), nullptr) << composed["drawn"];
  EXPECT_EQ((*partNamed(composed, "Status bar"))["touches"], false);
  EXPECT_EQ((*partNamed(composed, "Right bar button"))["touches"], false);
  const nlohmann::json* cancel = partNamed(composed, "Cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ((*cancel)["touches"], true);
  EXPECT_THAT(run(scrolled + tapRow + tapAtCentre(composed, (*cancel)["frame"])).out, HasSubstr("Cancelled the mail\n"));

  // A dialog with its title, message, field, buttons and keyboard.
  const std::string entry = "open OffsetPrefs\ntap-entry LSArtworkSize\ntype 250\n";
  nlohmann::json dialog = dumped(run(entry + "dump --json\n").out);
  struct Part {
    std::string name, text;
    bool touches;
  } parts[] = {
      {"Title", "Artwork size", false},
      {"Message", "Please enter a value between 100 and 320.", false},
      {"Field 1", "250", false},
      {"Button \"Enter\"", "Enter", true},
      {"Keyboard", "", false},
      {"Key 5", "", true},
      {"Back", "Velumine", false},
  };
  for (const Part& p : parts) {
    SCOPED_TRACE(p.name);
    const nlohmann::json* part = partNamed(dialog, p.name);
    ASSERT_NE(part, nullptr) << dialog["drawn"];
    EXPECT_EQ(part->value("text", ""), p.text);
    EXPECT_EQ((*part)["touches"], p.touches);
    ASSERT_EQ((*part)["frame"].size(), 4u);
  }
  ProgramResult entered = run(entry + tapAtCentre(dialog, (*partNamed(dialog, "Button \"Enter\""))["frame"]) +
                              "expect-value LSArtworkSize 250\n");
  EXPECT_THAT(entered.out, HasSubstr("Pressed \"Enter\""));

  // The human form says the same.
  ProgramResult text = run(scrolled + "dump\n");
  EXPECT_THAT(text.out, HasSubstr("TableView (0, 0, 320, 504) screen (0, 64, 320, 504) offset (0, 387) content (320, "));
  EXPECT_THAT(text.out, HasSubstr("text \"Email support\""));
  EXPECT_THAT(text.out, HasSubstr("drawn without views:\n  Status bar (0, 0, 320, 20)\n  Page title (0, 20, 320, 44) text "
                                  "\"Velumine\"\n"));
}

}  // namespace
}  // namespace vl::test
