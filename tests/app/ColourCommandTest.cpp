// The host program on the colour rows: typing a hex code with `colour`, and
// touching the colour page with the tap, drag and dump script steps.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/foundation/PlistFile.h"
#include "host/ui/Geometry.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempRoot.h"
#include "values/HexColour.h"

namespace vl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the host program as a separate command against a scratch device root and checks a colour
// row from three sides: the text or JSON the program prints, the view tree it dumps, and the
// preferences file it leaves behind. A test passes arguments, and for scripted touches a script on
// standard input, then searches the output and reads the stored value from disk. Layout tests pull
// frames out of the dumped tree by class name and work out touch points from them. Runs within one
// test share a device root, so a value stored by one run is there for the next.
class ColourApp : public ::testing::Test {
 protected:
  // The root option goes in front of whatever the test passes, so a test can start its own list
  // with further options such as `--device` and still name the command after them.
  ProgramResult run(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {"--root", scratch_.path() + "/device"});
    return runProgram(std::move(args), input);
  }
  // Reads the file itself rather than asking the program, so a value that was printed but not
  // written would be noticed.
  Value stored(const std::string& key) const {
    auto file =
        PlistFile::read(scratch_.path() + "/device/User/Library/Preferences/com.mirthwick.velumine.plist");
    return file.ok() ? Value(*file)[key] : Value();  // no file: nothing stored
  }
  // The JSON objects a script printed, one a line, in order.
  static std::vector<nlohmann::json> jsonLines(const std::string& out) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] == '{') objects.push_back(nlohmann::json::parse(line));
    return objects;
  }
  // The first view of the class in a dumped tree, depth first.
  static const nlohmann::json* find(const nlohmann::json& view, const std::string& cls) {
    if (view["class"] == cls) return &view;
    for (const auto& child : view["subviews"])
      if (const nlohmann::json* found = find(child, cls)) return found;
    return nullptr;
  }
  // An absent view gives an empty list, which fails a comparison with four expected numbers
  // instead of dereferencing null. Code that indexes the result needs the view to be there.
  static std::vector<double> frameOf(const nlohmann::json& view, const std::string& cls) {
    const nlohmann::json* v = find(view, cls);
    return v ? (*v)["frame"].get<std::vector<double>>() : std::vector<double>{};
  }

  // GoogleTest builds a new fixture for each test, so stored colours carry over between the runs
  // of a test but not between tests.
  TempRoot scratch_;
};

TEST_F(ColourApp, ATypedCodeIsStoredAnnouncedAndShownByTheRow) {
  // The expected ring is the swatch colour with its brightness lowered by a quarter. For #1f334a
  // the brightness is 74/255 = 0.290, which drops to 0.040, so the channels 31, 51 and 74 shrink
  // to 4, 7 and 10, giving #04070a. Full green goes from 255 to 191, which is bf. The short code
  // #0f0 is stored with its digits doubled.
  struct Case {
    const char* code;
    const char* stored;
    const char* swatch;
  } cases[] = {
      {"#1F334A", "#1f334a", "swatch #1f334a ring #04070a"},
      {"1f334a", "#1f334a", "swatch #1f334a ring #04070a"},
      {"##00ff00", "#00ff00", "swatch #00ff00 ring #00bf00"},  // a "#" typed after the field's own
      {"#0f0", "#00ff00", "swatch #00ff00 ring #00bf00"},
      {"#FFFFFF", "#ffffff", "swatch #ffffff ring #bfbfbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ProgramResult r = run({"colour", "LockOtherPrefs", "LSSecondaryColour", c.code});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Opened page DMVLColourPickerController\n"));
    EXPECT_THAT(r.out, HasSubstr("Dialog: \"Hex Value\" \"Enter custom hex value\" buttons: [Cancel] [Enter] field: "
                                 "\"#\""));
    EXPECT_THAT(r.out, HasSubstr("Typed \"" + std::string(c.code) + "\"\nPressed \"Enter\"\n"));
    EXPECT_THAT(r.out, HasSubstr("Row LSSecondaryColour " + std::string(c.swatch) + "\nStored LSSecondaryColour = \"" +
                                 std::string(c.stored) + "\" in com.mirthwick.velumine\nPosted "
                                 "com.mirthwick.velumine/ReloadPrefs\n"));
    // The first and last positions agree only if the word occurs once; the check above has already
    // shown that it occurs.
    EXPECT_EQ(r.out.find("Posted"), r.out.rfind("Posted")) << "one notification for one code";
    EXPECT_EQ(stored("LSSecondaryColour"), Value(c.stored));
  }
}

TEST_F(ColourApp, AnInvalidCodeIsRefusedAndNothingIsStored) {
  // These cover a non-hex digit, a space inside the code, five and eight digits, and one "#" more
  // than the two that the accepted cases allow.
  for (const char* code : {"#zz", "#12 34", "#1f334g", "#12345", "#1f334aff", "###00ff00"}) {
    SCOPED_TRACE(code);
    ProgramResult r = run({"colour", "LockOtherPrefs", "LSPrimaryColour", code});
    EXPECT_EQ(r.status, 1);
    // The order matters here: the refusal is dismissed with OK, the hex dialog comes back, and the
    // program then has to cancel it to finish.
    EXPECT_THAT(r.out, HasSubstr("Pressed \"Enter\"\nDialog: \"Invalid HEX code\" \"Please enter a valid HEX code e.g. "
                                 "#1F334A\" buttons: [OK]\nPressed \"OK\"\nDialog: \"Hex Value\""));
    EXPECT_TRUE(r.out.ends_with("Pressed \"Cancel\"\n")) << r.out;  // its error alone: nothing said stored
    EXPECT_THAT(r.err, HasSubstr("error: row \"LSPrimaryColour\" refused \"" + std::string(code) + "\"\n"));
    EXPECT_EQ(stored("LSPrimaryColour"), Value());
  }
}

TEST_F(ColourApp, OnlyColourRowsTakeACode) {
  // Naming a row that can't take a code exits with 2, whether the row is absent or is another kind
  // of row. A bad code for a proper colour row exits with 1.
  ProgramResult missing = run({"colour", "LockOtherPrefs", "NoSuchRow", "#123456"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_THAT(missing.err, HasSubstr("no row \"NoSuchRow\""));
  ProgramResult notColour = run({"colour", "LockOtherPrefs", "colourFromArtwork", "#123456"});
  EXPECT_EQ(notColour.status, 2);
  EXPECT_THAT(notColour.err, HasSubstr("is not a link to a colour page"));
}

TEST_F(ColourApp, ADragOnTheMapStoresTheColourWhereItEndedAndTheRowShowsIt) {
  // On a phone the map is 20 x 20 tiles of 16 points from y 118 of the page;
  // the drag ends on column 3, row 2: hue 3/20, saturation 1 - 2/19, at the
  // brightness of the row's default (white). Its last step comes within the
  // report gap, so only the trailing report stores it.
  ProgramResult r = run({"run", "-", "--json"},
                    "open LockOtherPrefs\n"
                    "press LSPrimaryColour\n"
                    "wait 0.1\n"
                    "drag 200 300 56 158 6 0.15\n"
                    "dump\n"
                    "wait 0.1\n"
                    "back\n"
                    "dump\n"
                    "show\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // Every line is an object: the steps that said something, and what they wrote.
  std::vector<nlohmann::json> objects, said;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    nlohmann::json object = nlohmann::json::parse(line);
    (object["step"] == "dump" || object["step"] == "show" ? objects : said).push_back(std::move(object));
  }
  // Two dumps and one show. The other list holds the press and the drag, so the open, wait and
  // back steps must print nothing.
  ASSERT_EQ(objects.size(), 3u) << r.out;
  ASSERT_EQ(said.size(), 2u) << r.out;
  EXPECT_EQ(said[0]["said"], nlohmann::json::array({"Opened page DMVLColourPickerController"}));
  EXPECT_EQ(said[1]["step"], "drag");
  // Script lines count from 1: open, press, wait, then the drag.
  EXPECT_EQ(said[1]["line"], 4);
  EXPECT_EQ(said[1]["said"], nlohmann::json::array({"Dragged on PKColorMapView from (200, 300) to (56, 158)"}));
  EXPECT_EQ(said[1]["stored"], (nlohmann::json{{"LSPrimaryColour", "#ffe81a"}}));

  const nlohmann::json* info = find(objects[0], "PKColorInfoView");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ((*info)["subviews"][0]["text"], "#ffe81a") << "the picker shows the colour under the finger";
  EXPECT_EQ(stored("LSPrimaryColour"), Value("#ffe81a"));

  const nlohmann::json* swatch = find(objects[1], "CircleColourView");
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ((*swatch)["hidden"], false);
  const std::vector<double> fill = (*swatch)["backgroundColor"].get<std::vector<double>>();
  // The swatch must be filled from the stored hex text, not from the exact picked colour: blue is
  // 26/255 = 0.1020 here, whereas the unrounded pick would be 0.1053, far outside the tolerance.
  const std::vector<double> expected{1, 0xe8 / 255.0, 0x1a / 255.0, 1};
  ASSERT_EQ(fill.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(fill[i], expected[i], 1e-12) << i;
  const nlohmann::json* primary = nullptr;
  for (const auto& row : objects[2]["rows"])
    if (row["id"] == "LSPrimaryColour") primary = &row;
  ASSERT_NE(primary, nullptr) << r.out;
  EXPECT_EQ((*primary)["value"], "#ffe81a");
}

TEST_F(ColourApp, DumpShowsThePickerFramesOnPhoneAndPad) {
  struct Case {
    const char* device;
    // Frames are x, y, width, height within the parent view, so the map, information view and
    // slider are measured from the picker's corner. The map ends at the picker's bottom edge: 118
    // + 320 = 438 on the phone and 104 + 496 = 600 on the pad.
    std::vector<double> table, picker, map, info, brightness;
  } cases[] = {
      {"iphone", {0, 0, 320, 504}, {0, 0, 320, 438}, {0, 118, 320, 320}, {8, 17, 66, 84}, {63, 62, 268, 31}},
      {"ipad", {0, 0, 768, 960}, {184, 25, 400, 600}, {0, 104, 400, 496}, {8, 10, 66, 84}, {63, 55, 348, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    ProgramResult r = run({"--device", c.device, "run", "-"},
                      "open LockOtherPrefs\ndump --json\npress LSPrimaryColour\nwait 0.1\ndump --json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<nlohmann::json> objects = jsonLines(r.out);
    ASSERT_EQ(objects.size(), 2u);
    const nlohmann::json* swatch = find(objects[0], "CircleColourView");
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ((*swatch)["layer"]["cornerRadius"], 15);
    EXPECT_EQ((*swatch)["layer"]["borderWidth"], 2);
    EXPECT_EQ(frameOf(objects[1], "TableView"), c.table);
    EXPECT_EQ(frameOf(objects[1], "PKColorPickerView"), c.picker);
    EXPECT_EQ(frameOf(objects[1], "PKColorMapView"), c.map);
    EXPECT_EQ(frameOf(objects[1], "PKColorInfoView"), c.info);
    EXPECT_EQ(frameOf(objects[1], "PKBrightnessSlider"), c.brightness);
  }
}

// However the device is held, from the command line: every part of the
// colour page lies on the page, a drag along the map's top row stores the
// colour under the finger, a tap on the information view opens the hex dialog,
// and `colour` types a code on a page opened sideways.
TEST_F(ColourApp, TheColourPageFitsTheScreenHoweverTheDeviceIsHeld) {
  // Starting in an orientation and turning to it must give the same frames. Map sides are whole
  // 16-point tiles, so a phone on its side has 13 rows, 208 points, under a 14-point gap in a
  // picker 222 high. The pad's picker keeps its size and is centred: (1024 - 400) / 2 = 312.
  struct Case {
    const char* device;
    const char* orientation;  // held so from the start
    // Holds a complete script line with its newline, or nothing, so it can be pasted between two
    // steps.
    const char* turn;         // then turned, or not
    std::vector<double> picker, map;
  } cases[] = {
      {"iphone", "landscape", "", {0, 0, 568, 222}, {0, 14, 320, 208}},
      {"iphone", "portrait", "rotate landscape\n", {0, 0, 568, 222}, {0, 14, 320, 208}},
      {"iphone", "landscape", "rotate portrait\n", {0, 0, 320, 438}, {0, 118, 320, 320}},
      {"iphone6plus", "landscape", "", {0, 0, 736, 316}, {0, 12, 496, 304}},
      {"iphone6plus", "portrait", "rotate landscape\n", {0, 0, 736, 316}, {0, 12, 496, 304}},
      {"iphone6plus", "landscape", "rotate portrait\n", {0, 0, 414, 606}, {0, 110, 400, 496}},
      {"ipad", "landscape", "", {312, 25, 400, 600}, {0, 104, 400, 496}},
      {"ipad", "portrait", "rotate landscape\n", {312, 25, 400, 600}, {0, 104, 400, 496}},
      {"ipad", "landscape", "rotate portrait\n", {184, 25, 400, 600}, {0, 104, 400, 496}},
  };
  // Stream formatting writes 8 as "8" and keeps a half as ".5", where std::to_string would pad
  // with zeros.
  auto number = [](double v) {
    std::ostringstream out;
    out << v;
    return out.str();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.orientation + " " + c.turn);
    // On the page, the map's first tile and its top row's last tile but one.
    const double left = c.picker[0] + c.map[0], top = c.picker[1] + c.map[1], columns = c.map[2] / 16;
    // Both points are tile centres. With a 320-point map the drag ends 296 points in, and 296 / 16
    // = 18.5 is column 18 of 20, or columns - 2.
    const Point from{left + 8, top + 8}, to{left + c.map[2] - 24, top + 8};
    ProgramResult r = run({"--device", c.device, "--orientation", c.orientation, "run", "-"},
                          "open LockOtherPrefs\npress LSPrimaryColour\nwait 0.1\n" + std::string(c.turn) +
                              "dump --json\ndrag " + number(from.x) + " " + number(from.y) + " " + number(to.x) + " " +
                              number(to.y) + " 6 0.1\nwait 0.1\ndump --json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<nlohmann::json> objects = jsonLines(r.out);
    ASSERT_EQ(objects.size(), 2u) << r.out;
    const std::vector<double> table = frameOf(objects[0], "TableView"), picker = frameOf(objects[0], "PKColorPickerView");
    EXPECT_EQ(picker, c.picker);
    EXPECT_EQ(frameOf(objects[0], "PKColorMapView"), c.map);
    for (const char* part : {"PKColorMapView", "PKColorInfoView", "PKBrightnessSlider"}) {
      std::vector<double> f = frameOf(objects[0], part);
      ASSERT_EQ(f.size(), 4u) << part;
      // The slider by its track: its frame reaches 20 points past each end and 10 above and below, for the cursor.
      if (std::string(part) == "PKBrightnessSlider") f = {f[0] + 20, f[1] + 10, f[2] - 40, f[3] - 20};
      // Adding the picker's origin turns the part's frame into page coordinates, which the table's
      // size can be compared with.
      const double x = picker[0] + f[0], y = picker[1] + f[1];
      // The track is what has to fit: a slider frame of {63, 62, 268, 31} ends at 331, past a
      // 320-point page, but its track {83, 72, 228, 11} ends at 311.
      EXPECT_TRUE(x >= 0 && y >= 0 && x + f[2] <= table[2] && y + f[3] <= table[3])
          << part << " at " << x << ", " << y << " on a page of " << table[2] << " x " << table[3];
    }

    // The top row is full saturation, so hue alone depends on the column: 18/20 for a map 20 tiles
    // wide, 29/31 for one of 496 points.
    const std::string expected = hexStringFromColour(Colour::fromHSB((columns - 2) / columns, 1, 1, 1));
    const nlohmann::json* shown = find(objects[1], "PKColorInfoView");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ((*shown)["subviews"][0]["text"], expected) << "the picker shows the colour under the finger";
    EXPECT_EQ(stored("LSPrimaryColour"), Value(expected));

    // The information view, where the dump puts it, opens the hex dialog.
    const std::vector<double> f = frameOf(objects[1], "PKColorInfoView");
    const std::string tapAt = number(picker[0] + f[0] + f[2] / 2) + " " + number(picker[1] + f[1] + f[3] / 2);
    // A second run is needed because the tap point comes from the first run's dump. It repeats the
    // same orientation and turn so that the point still lands on the view.
    ProgramResult tapped = run({"--device", c.device, "--orientation", c.orientation, "run", "-"},
                               "open LockOtherPrefs\npress LSPrimaryColour\nwait 0.1\n" + std::string(c.turn) +
                                   "tap " + tapAt + "\n");
    ASSERT_EQ(tapped.status, 0) << tapped.err;
    EXPECT_THAT(tapped.out, HasSubstr("Tapped PKColorInfoView at ("));
    EXPECT_THAT(tapped.out, HasSubstr("Dialog: \"Hex Value\""));
  }
  for (const char* device : {"iphone", "iphone6plus", "ipad"}) {
    SCOPED_TRACE(device);
    ProgramResult r = run({"--device", device, "--orientation", "landscape", "colour", "LockOtherPrefs",
                           "LSSecondaryColour", "#34aadc"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(stored("LSSecondaryColour"), Value("#34aadc"));
  }
}

TEST_F(ColourApp, TouchesNeedSomethingUnderTheFinger) {
  // A touch that hits nothing fails the script with status 1, and so does a drag of zero steps.
  ProgramResult r = run({"run", "-"}, "open LockOtherPrefs\ntap 10 5000\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("nothing at (10, 5000) takes touches"));
  ProgramResult steps = run({"run", "-"}, "open LockOtherPrefs\ndrag 1 1 2 2 0\n");
  EXPECT_EQ(steps.status, 1);
  EXPECT_THAT(steps.err, HasSubstr("is not a number of steps"));
  // This is the middle of the phone's information view, whose frame is {8, 17, 66, 84}: 8 + 33 =
  // 41 and 17 + 42 = 59. The picker starts at the page's origin there, so nothing is added.
  ProgramResult tapped = run({"run", "-"}, "open LockOtherPrefs\npress LSPrimaryColour\nwait 0.1\ntap 41 59\n");
  ASSERT_EQ(tapped.status, 0) << tapped.err;
  EXPECT_THAT(tapped.out, HasSubstr("Tapped PKColorInfoView at (41, 59)\nDialog: \"Hex Value\""));
}

}  // namespace
}  // namespace vl::test
