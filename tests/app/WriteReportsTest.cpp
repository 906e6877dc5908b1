// What the program says it did, through the real program: `--json` output is
// JSON alone, and every write names each key it stored, removed or left as it
// was, then the notifications it posted.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "host/foundation/PlistFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

constexpr const char* kSettings = "User/Library/Preferences/com.mirthwick.velumine.plist";
constexpr const char* kPostCount = "private/var/run/notifications/sequence";
constexpr const char* kPosted = "Posted com.mirthwick.velumine/ReloadPrefs\n";

class WriteReports : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(vp({"init"}).status, 0); }
  test::ProgramResult vp(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {"--root", root_.path()});
    return test::runProgram(args, input);
  }
  void store(const Dictionary& d) { ASSERT_TRUE(PlistFile::write(root_.file(kSettings), d).ok()); }
  // What tells a write apart from none: the bytes, and the file itself
  // (a write renames a new one into place), with the root's count of posts.
  struct Trace {
    std::string bytes, posts;
    ino_t inode = 0;
    timespec mtime{};
    bool operator==(const Trace& o) const {
      return bytes == o.bytes && posts == o.posts && inode == o.inode && mtime.tv_sec == o.mtime.tv_sec &&
             mtime.tv_nsec == o.mtime.tv_nsec;
    }
  };
  Trace trace() const {
    Trace t{root_.read(kSettings), root_.read(kPostCount)};
    struct stat st {};
    if (::stat(root_.file(kSettings).c_str(), &st) == 0) t.inode = st.st_ino, t.mtime = st.st_mtim;
    return t;
  }
  static std::vector<nlohmann::json> lines(const std::string& out) {
    std::vector<nlohmann::json> objects;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) objects.push_back(nlohmann::json::parse(line));
    return objects;
  }
  test::TempDir root_;
};

// One document for each command that takes --json, whatever happened on the
// way: rows sliding, a value already set, a damaged file's warning.
TEST_F(WriteReports, JsonOutputIsOneDocumentAlone) {
  struct Case {
    std::vector<std::string> args;
    const char* member;  // a member the document holds, as expected
    nlohmann::json expected;
    bool damaged = false;  // the settings file cannot be read first
  } cases[] = {
      {{"show", "OffsetPrefs", "--json"}, "page", "OffsetPrefs"},
      {{"set", "LockOtherPrefs", "colourFromArtwork", "on", "--json"},
       "moved",
       {{{"row", "keepColoursForNotifications"}, {"did", "slides in"}}, {{"row", "NoBlur"}, {"did", "slides out"}}}},
      {{"set", "LockOtherPrefs", "colourFromArtwork", "on", "--json"}, "unchanged", {"LSColourFromArtwork"}},
      {{"set", "LockOtherPrefs", "ArtworkBG", "on", "--json"},
       "stored",
       {{"LSArtworkBG", true}, {"LSColourFromArtwork", 0}}},
      {{"get", "OffsetPrefs", "LSArtworkShadow", "--json"}, "value", true},  // negated: the file holds 0 or none
      {{"get", "LockOtherPrefs", "colourFromArtwork", "--json"}, "value", false},  // stored as the integer 0
      {{"describe", "OffsetPrefs", "LSArtworkShadow", "--json"}, "default", true},
      {{"list", "--json"}, "", nullptr},
      {{"list", "OffsetPrefs", "--json"}, "", nullptr},
      {{"dump", "--json"}, "LSColourFromArtwork", 0},
      {{"get", "OffsetPrefs", "LSArtworkSize", "--json"}, "value", 280, true},
      {{"set", "OffsetPrefs", "LSArtworkSize", "200", "--json"}, "stored", {{"LSArtworkSize", 200}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 2 ? c.args[2] : ""));
    if (c.damaged) root_.write(kSettings, "damaged");
    auto r = vp(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json document;
    ASSERT_NO_THROW(document = nlohmann::json::parse(r.out)) << r.out;
    if (*c.member) {
      EXPECT_EQ(document[c.member], c.expected) << r.out;
    }
    if (c.damaged) {
      EXPECT_TRUE(r.err.starts_with("warning: ")) << r.err;
      EXPECT_NE(r.err.find(root_.file(kSettings)), std::string::npos) << r.err;
    }
  }
}

// A script with --json prints one object a line, for each step that says
// anything: the page, the view tree, what a touch did, what was written.
TEST_F(WriteReports, RunJsonPrintsAnObjectAStep) {
  auto r = vp({"run", "-", "--json"},
              "open LockOtherPrefs\nset colourFromArtwork on\nwait 0.3\nshow\ntap 290 121\nscroll 50\nrotate\n"
              "dump\nexpect-value LSRoundedArtwork on\nsnapshot " +
                  root_.file("wide.png") + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<nlohmann::json> objects;
  ASSERT_NO_THROW(objects = lines(r.out)) << r.out;
  std::vector<std::string> steps;
  for (const auto& o : objects) steps.push_back(o["step"]);
  EXPECT_EQ(steps, (std::vector<std::string>{"set", "show", "tap", "scroll", "rotate", "dump", "snapshot"}));
  EXPECT_EQ(objects[0]["line"], 2);
  EXPECT_EQ(objects[0]["moved"].size(), 2u);
  EXPECT_EQ(objects[0]["stored"]["LSColourFromArtwork"], true);
  EXPECT_EQ(objects[1]["controller"], "LockOtherSettingsController");
  EXPECT_EQ(objects[2]["said"], (nlohmann::json{"Tapped Switch at (290, 121)", "Switch LSRoundedArtwork: on"}));
  EXPECT_EQ(objects[2]["stored"], (nlohmann::json{{"LSRoundedArtwork", true}}));
  EXPECT_EQ(objects[2]["posted"], (nlohmann::json{"com.mirthwick.velumine/ReloadPrefs"}));
  EXPECT_EQ(objects[4]["said"], (nlohmann::json{"Turned to landscape (568 x 320)"}));
  EXPECT_EQ(objects[5]["class"], "View");

  // A watcher's lines are objects too.
  test::Program watcher({"--root", root_.path(), "watch", "--json", "--count", "1", "--timeout", "20"});
  ASSERT_TRUE(watcher.waitForOutput("\n"));
  ASSERT_EQ(vp({"set", "OffsetPrefs", "LSArtworkShadow", "off"}).status, 0);
  auto seen = watcher.finish();
  ASSERT_NO_THROW(objects = lines(seen.out)) << seen.out;
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1]["changes"], (nlohmann::json{"com.mirthwick.velumine LSNoArtworkShadow: (none) -> 1"}));
}

// Each write command, and each script step that writes, says what it wrote in
// the same lines; the slider cell's notification comes with the wait it falls in.
TEST_F(WriteReports, EveryWriteSaysWhatItWrote) {
  struct Case {
    std::vector<std::string> args;
    std::string input, says;
  } cases[] = {
      {{"set", "OffsetPrefs", "LSArtworkShadow", "off"},
       {},
       "Stored LSNoArtworkShadow = 1 in com.mirthwick.velumine\n" + std::string(kPosted) + "Artwork position"},
      {{"reset", "OffsetPrefs", "LSArtworkShadow"},
       {},
       "LSArtworkShadow reads its default again: on\nRemoved LSNoArtworkShadow from com.mirthwick.velumine\n" +
           std::string(kPosted)},
      {{"enter", "OffsetPrefs", "LSArtworkSize", "250"},
       {},
       "Slider shows 250\nStored LSArtworkSize = 250 in com.mirthwick.velumine\n" + std::string(kPosted)},
      {{"colour", "LockOtherPrefs", "LSPrimaryColour", "#1F334A"},
       {},
       "Stored LSPrimaryColour = \"#1f334a\" in com.mirthwick.velumine\n" + std::string(kPosted)},
      {{"run", "-"},
       "open VeluminePrefs\nset LSTheme Midnight\nopen OffsetPrefs\ntap-entry LSArtworkSize\ntype 260\nalert Enter\n"
       "wait 0.3\n",
       "Stored LSTheme = \"Midnight\" in com.mirthwick.velumine\n" + std::string(kPosted) +
           "Dialog: \"Artwork size\" \"Please enter a value between 100 and 320.\" buttons: [Cancel] [Enter] field: "
           "\"\"\nStored LSArtworkSize = 260 in com.mirthwick.velumine\n" + kPosted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    auto r = vp(c.args, c.input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

// A value the row already reads is said unchanged, and nothing is written
// or posted: the file is the same file, bytes and time.
TEST_F(WriteReports, AValueAlreadySetWritesNothing) {
  store({{"LSArtworkSize", Value(200.0)}, {"LSTheme", Value("Midnight")}, {"LSColourFromArtwork", Value(0)}});
  struct Case {
    std::vector<std::string> args;
    std::string input, says;
  } cases[] = {
      {{"set", "OffsetPrefs", "LSArtworkSize", "200"}, {}, "Unchanged LSArtworkSize = 200 in com.mirthwick.velumine\n"},
      {{"set", "VeluminePrefs", "LSTheme", "Midnight"}, {}, "Unchanged LSTheme = \"Midnight\" in "},
      {{"set", "LockOtherPrefs", "colourFromArtwork", "off"}, {}, "Unchanged LSColourFromArtwork = 0 in "},
      // Nothing stored: the row reads its default, as asked.
      {{"set", "OffsetPrefs", "LSArtworkShadow", "on"}, {}, "Unchanged LSNoArtworkShadow = (none) in "},
      {{"reset", "OffsetPrefs", "LSArtworkShadow"}, {}, "Unchanged LSNoArtworkShadow = (none) in "},
      {{"run", "-"}, "open OffsetPrefs\nset LSArtworkSize 200\n", "Unchanged LSArtworkSize = 200 in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Trace before = trace();
    auto r = vp(c.args, c.input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Stored"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Posted"), std::string::npos) << r.out;
    EXPECT_TRUE(trace() == before);
  }
}

// A refused value prints its error alone: no line says it was stored, and nothing was.
TEST_F(WriteReports, ARefusedValueSaysOnlyItsError) {
  store({{"LSSecondaryColour", Value("#334aff")}});
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
  } cases[] = {
      {{"set", "OffsetPrefs", "LSArtworkSize", "5000"}, {}, 2},
      {{"set", "OffsetPrefs", "LSArtworkSize", "5000", "--json"}, {}, 2},
      {{"enter", "OffsetPrefs", "LSArtworkSize", "99"}, {}, 1},
      {{"colour", "LockOtherPrefs", "LSSecondaryColour", "#zz"}, {}, 1},
      {{"run", "-", "--json"}, "open OffsetPrefs\nset LSArtworkSize 5000\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Trace before = trace();
    auto r = vp(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.find("Stored"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("stored"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("error: "), std::string::npos) << r.err;
    EXPECT_TRUE(trace() == before);
  }
}

}  // namespace
}  // namespace vl
