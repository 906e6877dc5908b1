/*
 * Runs the host program as separate processes on a temporary device root, then checks the exit
 * status, the printed text and the settings plist. Commands in one test share that root, so a
 * value stored by one process reaches the next through the file. The tests read the plist
 * themselves as well, without going through the program. Where a watcher is involved it has to
 * print its first line before another process sets a value, since an earlier post could go
 * unheard. A refused request is expected to end with 2, and a failed save or script step with 1.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "host/foundation/PlistFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

class HostProgram : public ::testing::Test {
 protected:
  // Takes the arguments by value, so putting --root in front leaves the caller's list as it was:
  // {"show", "OffsetPrefs"} runs as --root, the path, show, OffsetPrefs.
  test::ProgramResult vp(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {"--root", root_.path()});
    return test::runProgram(args, input);
  }
  // A missing file and one that cannot be read both come back as an empty dictionary, so an empty
  // result does not tell them apart.
  Dictionary settings() {
    auto file = PlistFile::read(root_.file("User/Library/Preferences/com.mirthwick.velumine.plist"));
    return file.ok() ? *file : Dictionary{};
  }
  test::TempDir root_;
};

TEST_F(HostProgram, ShowsTheOffsetsPageAsJson) {
  auto r = vp({"show", "OffsetPrefs", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto page = nlohmann::json::parse(r.out);
  EXPECT_EQ(page["page"], "OffsetPrefs");
  EXPECT_EQ(page["controller"], "OffsetSettingsController");
  // Indexed by id so the checks don't depend on row order. Looking up an absent id yields a null
  // JSON value, which fails the comparison instead of crashing the test.
  std::map<std::string, nlohmann::json> rows;
  for (auto& row : page["rows"]) rows[row["id"]] = row;
  // Nothing has been stored in this new root, so 280 is the row's default.
  EXPECT_EQ(rows["LSArtworkSize"]["value"], 280);
  EXPECT_EQ(rows["LSArtworkShadow"]["value"], true);  // negated row: a switch reads as a boolean all the same
  EXPECT_EQ(rows["LSCustomOffsets"]["value"], false);
  EXPECT_TRUE(rows["lsOffsetGroup"].contains("footer"));
  EXPECT_FALSE(rows["lsOffsetGroup"].contains("value"));
  // The same page by its class name.
  EXPECT_EQ(nlohmann::json::parse(vp({"show", "OffsetSettingsController", "--json"}).out)["page"], "OffsetPrefs");
}

TEST_F(HostProgram, SetChangesRowsAsAUserWould) {
  ASSERT_EQ(vp({"set", "OffsetPrefs", "LSArtworkShadow", "off"}).status, 0);
  ASSERT_EQ(vp({"set", "OffsetPrefs", "LSCustomOffsets", "on"}).status, 0);
  auto r = vp({"set", "OffsetPrefs", "LSArtworkOffsetX", "-20", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The shadow row is stored inverted under another key: switching LSArtworkShadow off writes
  // LSNoArtworkShadow as 1. Comparing the whole dictionary also catches a stray extra key.
  EXPECT_EQ(settings(), (Dictionary{{"LSNoArtworkShadow", Value(1)},
                                    {"LSCustomOffsets", Value(true)},
                                    {"LSArtworkOffsetX", Value(-20.0)}}));
  auto page = nlohmann::json::parse(r.out);
  // Points into page, which outlives it. The loop takes rows by reference, so this is the address
  // of the element itself and not of a loop copy.
  const nlohmann::json* shadow = nullptr;
  for (auto& row : page["rows"])
    if (row["id"] == "LSArtworkShadow") shadow = &row;
  ASSERT_NE(shadow, nullptr) << r.out;
  EXPECT_EQ((*shadow)["value"], false);
}

TEST_F(HostProgram, BadRequestsNameTheChoicesAndChangeNothing) {
  // Pairs a bad command line with text its error must contain, mostly the accepted choices or
  // range. The "nan" case matters because ordered comparisons with it are false, so a check that
  // only rejects values below or above a bound would let it through.
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  } cases[] = {
      {{"show", "NoSuchPage"}, "OffsetPrefs (OffsetSettingsController)"},
      {{"set", "OffsetPrefs", "nope", "on"}, "LSArtworkShadow"},
      {{"set", "OffsetPrefs", "LSCustomOffsets", "maybe"}, "use on or off"},
      {{"set", "OffsetPrefs", "LSArtworkSize", "5000"}, "from 100 to 320"},
      {{"set", "OffsetPrefs", "LSArtworkSize", "12abc"}, "from 100 to 320"},
      {{"set", "OffsetPrefs", "lsOffsetGroup", "x"}, "holds no value"},
      {{"--device", "phone", "show"}, "iphone"},
      {{"--orientation", "sideways", "show"}, "landscape"},
      {{"watch", "--count", "0"}, "expected a whole number from 1 up, not \"0\""},
      {{"watch", "--timeout", "nan"}, "seconds from 0"},
      {{"watch", "--timeout", "1e300"}, "seconds from 0"},
  };
  for (const Case& c : cases) {
    // Reading args[1] is fine only while each case has at least two arguments; a shorter one added
    // to the table would read past the end.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    auto r = vp(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
  }
  // Checked once after the loop, so a single refused set that still wrote something would show up
  // here.
  EXPECT_TRUE(settings().empty());
}

TEST_F(HostProgram, AFailedSaveNamesTheFileAndTheReason) {
  ASSERT_EQ(vp({"init"}).status, 0);
  // A directory in the plist's place makes the write fail even when the tests run as root, whom
  // file permissions would not stop. The init before it makes sure that the save is what fails,
  // not the preparation of the root.
  std::filesystem::create_directories(root_.file("User/Library/Preferences/com.mirthwick.velumine.plist"));
  auto r = vp({"set", "OffsetPrefs", "LSCustomOffsets", "on"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("com.mirthwick.velumine.plist: write: Is a directory"), std::string::npos) << r.err;
}

TEST_F(HostProgram, InitIsIdempotent) {
  auto first = vp({"init"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("Prepared"), std::string::npos);
  EXPECT_NE(vp({"init"}).out.find("up to date"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(root_.file("Library/PreferenceBundles/VeluminePrefs.bundle/VeluminePrefs")));
  EXPECT_TRUE(std::filesystem::exists(root_.file("Library/PreferenceLoader/Preferences/VeluminePrefs.plist")));
  // An installed file that differs, even by its last byte or its length, is
  // named as the user's change by init and installed again by init --reset.
  const std::string entry = "Library/PreferenceLoader/Preferences/VeluminePrefs.plist";
  const std::string installed = root_.read(entry);
  // Two kinds of edit: one keeps the length and changes the last byte, the other keeps the old
  // bytes and adds one. A comparison by size alone would miss the first, and one that stops at the
  // installed length would miss the second.
  for (bool sameLength : {true, false}) {
    std::string bytes = installed;
    // Writes 'x', or 'y' if the last byte already is 'x', so the copy is sure to differ. back()
    // needs a file that is not empty.
    if (sameLength)
      bytes.back() = bytes.back() == 'x' ? 'y' : 'x';
    else
      bytes += "\n";
    root_.write(entry, bytes);
    EXPECT_NE(vp({"init"}).out.find("kept your changes to /" + entry), std::string::npos);
    EXPECT_EQ(root_.read(entry), bytes);
    EXPECT_NE(vp({"init", "--reset"}).out.find("installed /" + entry), std::string::npos);
    EXPECT_EQ(root_.read(entry), installed);
    // Also shows that the next round starts from the installed state again.
    EXPECT_NE(vp({"init"}).out.find("up to date"), std::string::npos);
  }
}

// What the extension sees: another process wakes on the notification and
// finds the new value in the file.
TEST_F(HostProgram, WatchInAnotherProcessReportsTheChange) {
  ASSERT_EQ(vp({"init"}).status, 0);
  test::Program watcher({"--root", root_.path(), "watch", "--count", "1", "--timeout", "20"});
  ASSERT_TRUE(watcher.waitForOutput("Watching"));
  ASSERT_EQ(vp({"set", "OffsetPrefs", "LSArtworkShadow", "off"}).status, 0);
  auto r = watcher.finish();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The search text covers both lines, so the change must be listed directly under its
  // notification. Off appears as 1 because this key holds the inverse of the row.
  EXPECT_NE(r.out.find("com.mirthwick.velumine/ReloadPrefs\n  com.mirthwick.velumine LSNoArtworkShadow: (none) -> 1"),
            std::string::npos)
      << r.out;
}

// A watcher stopped while more posts come than its queue holds says how many
// it missed, then shows what the file holds now. The posts come from separate
// processes, each posting once, as users' `set`s do.
TEST_F(HostProgram, WatchTellsHowManyPostsItMissedWhileStopped) {
  ASSERT_EQ(vp({"init"}).status, 0);
  struct Case {
    bool json;
    // Must be more than the watcher's queue holds, or nothing is missed and the check on missed
    // fails. It is also passed as --count, so missed posts have to count towards it for the
    // watcher to finish.
    int posts;
  } cases[] = {{false, 40}, {true, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json ? "json" : "text");
    std::vector<std::string> args = {"--root", root_.path(), "watch", "--count", std::to_string(c.posts),
                                     "--timeout", "120"};
    if (c.json) args.push_back("--json");
    test::Program watcher(args);
    // Waits for any complete line instead of a certain word, so the same wait serves both the text
    // and the JSON output.
    ASSERT_TRUE(watcher.waitForOutput("\n"));
    // SIGSTOP cannot be caught or ignored, so the watcher takes nothing from its queue until
    // SIGCONT below.
    watcher.kill(SIGSTOP);
    // The values run from 1 to c.posts, so the last one stored equals the number of posts. The
    // check on stored relies on that.
    for (int i = 1; i <= c.posts; ++i)
      ASSERT_EQ(vp({"set", "OffsetPrefs", "LSArtworkOffsetX", std::to_string(i)}).status, 0);
    watcher.kill(SIGCONT);
    auto r = watcher.finishWithin(60);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    int heard = 0, missed = 0, gaps = 0;
    nlohmann::json stored;  // the value shown at the gap
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (c.json) {
        auto record = nlohmann::json::parse(line);
        // Adds 1 for a record with a name and 0 otherwise. A record with "missed" describes the
        // gap and carries the settings as read at that moment.
        heard += record.contains("name");
        if (!record.contains("missed")) continue;
        ++gaps;
        missed += record["missed"].get<int>();
        stored = record["settings"]["com.mirthwick.velumine"]["LSArtworkOffsetX"];
      } else if (line == "com.mirthwick.velumine/ReloadPrefs") {
        ++heard;
      } else if (std::regex_match(line, m, std::regex("missed (\\d+) notifications"))) {
        ++gaps;
        missed += std::stoi(m[1]);
      } else if (gaps && std::regex_match(line, m, std::regex("  com.mirthwick.velumine LSArtworkOffsetX: (.*)"))) {
        stored = std::stod(m[1]);
      }
    }
    EXPECT_EQ(gaps, 1) << r.out;
    EXPECT_GT(missed, 0) << r.out;
    // No post may be lost silently or counted twice: with 40 posts, 15 heard would need 25 missed.
    EXPECT_EQ(heard + missed, c.posts) << r.out;
    // In text mode stored is a floating-point number and c.posts an integer; the JSON library
    // compares them by numeric value, so 40.0 equals 40.
    EXPECT_EQ(stored, c.posts) << r.out;  // read again at the gap: the last value stored
  }
}

// Both processes change the same file but different keys. If each read it, changed its own key and
// wrote it back without excluding the other, the later write would drop the earlier one's change.
TEST_F(HostProgram, RacingSetProcessesLoseNothing) {
  ASSERT_EQ(vp({"init"}).status, 0);
  const std::vector<std::string> rows = {"LSCustomOffsets", "MusicCustomOffsets"};
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<test::Program>> running;
    // Both processes are started before either is waited for, which is what lets them overlap.
    for (const auto& row : rows)
      running.push_back(std::make_unique<test::Program>(
          std::vector<std::string>{"--root", root_.path(), "set", "OffsetPrefs", row, round % 2 ? "off" : "on"}));
    for (auto& p : running) EXPECT_EQ(p->finish().status, 0);
    Dictionary s = settings();
    // Rounds 0 and 2 store true and round 1 stores false, so a lost write leaves the previous
    // round's value and is noticed.
    for (const auto& row : rows) EXPECT_EQ(s[row], Value(round % 2 == 0)) << row << " round " << round;
  }
}

TEST_F(HostProgram, ScriptsMoveTimeOnlyWithWait) {
  auto r = vp({"run", "-"}, "open OffsetPrefs\nset LSArtworkSize 200\nexpect-value LSArtworkSize 200\n"
                            "wait 0.3\nexpect-rows nope\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("stdin:5:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("shown rows:  lsOffsetGroup LSCustomOffsets"), std::string::npos) << r.err;
  EXPECT_EQ(vp({"run", "-"}, "frobnicate\n").status, 1);
  // A script saved with a byte order mark and CRLF line ends runs as written.
  auto saved = vp({"run", "-"}, "\xEF\xBB\xBFopen OffsetPrefs\r\nset LSArtworkSize 210\r\nexpect-value LSArtworkSize 210\r\n");
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(vp({"run", "-"}, "open\x01 OffsetPrefs\n").err.find("unknown step \"open\\u0001\""), std::string::npos);
}

}  // namespace
}  // namespace vl

namespace vl {
namespace {

// Whatever the settings file holds, pages show, falling back to the rows' defaults.
TEST_F(HostProgram, BadSettingsFilesNeverStopThePage) {
  ASSERT_EQ(vp({"init"}).status, 0);
  // Opens 50000 dictionaries and closes none. A parser that recurses once per level without a
  // limit could run out of stack here.
  std::string deep;
  for (int i = 0; i < 50000; ++i) deep += "<dict><key>a</key>";
  struct Case {
    const char* name;
    std::string bytes;
    // Input that gives no usable dictionary shows the default 280. A readable value of the wrong
    // type is shown as stored: an empty dictionary as {} and a string as "big".
    nlohmann::json size;  // what the "LSArtworkSize" row shows
  } cases[] = {
      {"not a property list", "hello", 280},
      {"truncated", "<?xml version=\"1.0\"?><plist><dict><key>LSArtworkSize</key><real>1", 280},
      {"array at the top", "<plist><array><integer>1</integer></array></plist>", 280},
      {"wrong-typed value", "<plist><dict><key>LSArtworkSize</key><dict/></dict></plist>", nlohmann::json::object()},
      {"string value", "<plist><dict><key>LSArtworkSize</key><string>big</string></dict></plist>", "big"},
      {"deep nesting", "<plist>" + deep + "</plist>", 280},
      {"very large", std::string(20 * 1024 * 1024, '<'), 280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root_.write("User/Library/Preferences/com.mirthwick.velumine.plist", c.bytes);
    auto r = vp({"show", "OffsetPrefs", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Held in a variable: a loop over a member of a temporary reads freed memory.
    nlohmann::json page = nlohmann::json::parse(r.out);
    const nlohmann::json* size = nullptr;
    for (auto& row : page["rows"])
      if (row["id"] == "LSArtworkSize") size = &row;
    ASSERT_NE(size, nullptr) << r.out;
    // The null default makes a row without a value fail the comparison instead of throwing.
    EXPECT_EQ(size->value("value", nlohmann::json()), c.size);
  }
}

}  // namespace
}  // namespace vl
