// The settings by name, through the real program: get, reset, list, describe,
// dump and load, shell completion and the manual page.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "host/foundation/PlistFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

constexpr const char* kSettings = "User/Library/Preferences/com.mirthwick.velumine.plist";

class SettingsCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(vp({"init"}).status, 0); }
  test::ProgramResult vp(std::vector<std::string> args, std::vector<std::string> env = {},
                         std::string program = VL_APP_PATH) {
    args.insert(args.begin(), {"--root", root_.path()});
    return test::runProgram(args, {}, std::move(env), std::move(program));
  }
  std::string settingsPath() const { return root_.file(kSettings); }
  Dictionary settings() const {
    auto file = PlistFile::read(settingsPath());
    return file.ok() ? *file : Dictionary{};
  }
  // The lines the program printed, for completion candidates.
  static std::vector<std::string> lines(const std::string& out) {
    std::vector<std::string> l;
    for (std::size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
      l.push_back(out.substr(at, nl - at));
    return l;
  }
  test::TempDir root_;
};

TEST_F(SettingsCommands, GetPrintsTheValueAsAScriptWantsIt) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"get", "OffsetPrefs", "LSArtworkShadow"}, "on\n"},  // negated: nothing stored reads on
      {{"get", "OffsetPrefs", "LSArtworkSize"}, "280\n"},
      {{"get", "VeluminePrefs", "LSTheme"}, "Default\n"},
      {{"get", "LockOtherPrefs", "LSPrimaryColour"}, "#ffffff\n"},
      {{"get", "LockOtherPrefs", "LSBackgroundMode"}, "0\n"},  // hidden until the wallpaper switch is on
      {{"get", "OffsetPrefs", "LSArtworkSize", "--json"}, R"({"page":"OffsetPrefs","row":"LSArtworkSize","value":280})"
                                                          "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    auto r = vp(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  ASSERT_EQ(vp({"set", "OffsetPrefs", "LSArtworkShadow", "off"}).status, 0);
  EXPECT_EQ(vp({"get", "OffsetPrefs", "LSArtworkShadow"}).out, "off\n");
}

TEST_F(SettingsCommands, BadRequestsNameTheChoicesAndChangeNothing) {
  root_.write("not-a-dictionary.plist", "<plist><array><integer>1</integer></array></plist>");
  root_.write("garbage.plist", "hello");
  root_.write("broken.plist", "<plist>\n<dict>\n<key>LSTheme</key>\n<string>Midnight</string>\n</plist>\n");
  std::filesystem::create_directory(root_.file("folder.vlscript"));
  struct Case {
    std::vector<std::string> args;
    std::string mentions, lacks;
  } cases[] = {
      {{"get", "NoSuchPage", "LSArtworkSize"}, "OffsetPrefs (OffsetSettingsController)", "Did you mean"},
      {{"get", "OffsetPrefs", "nope"}, "Rows: LSCustomOffsets, LSArtworkOffsetX"},
      {{"get", "VeluminePrefs", "emailSupport"}, "holds no value"},
      {{"describe", "OffsetPrefs", "nope"}, "LSArtworkShadow"},
      {{"list", "NoSuchPage"}, "LockOtherPrefs (LockOtherSettingsController)"},
      {{"reset", "OffsetPrefs", "nope"}, "LSArtworkShadow"},
      {{"reset", "VeluminePrefs", "offsets"}, "keeps no setting"},
      {{"reset"}, "or use --all"},
      {{"reset", "--all", "OffsetPrefs"}, "name no PAGE"},
      {{"dump", "--domain", "other"}, "Domains: com.mirthwick.velumine"},
      {{"load", root_.file("absent.plist")}, "absent.plist: no such file"},
      {{"load", root_.file("not-a-dictionary.plist")}, "not-a-dictionary.plist: top level is not a dictionary"},
      {{"load", root_.file("garbage.plist")}, "garbage.plist: not a property list: line 1: element expected"},
      {{"load", root_.file("broken.plist")}, "broken.plist: not a property list: line 5: </dict> expected"},
      // Mistyped names: the nearest is suggested, case aside, and never taken in its place.
      {{"frobnicate"}, "unknown command \"frobnicate\". Commands: init, show, set", "Did you mean"},
      {{"--device", "ipad", "lsit"}, "unknown command \"lsit\". Did you mean list? Commands: init, show"},
      {{"show", "lockotherprefs"}, "no page \"lockotherprefs\". Did you mean LockOtherPrefs? Pages: "},
      {{"list", "OffsetSettingscontroller"}, "Did you mean OffsetSettingsController?"},
      {{"get", "OffsetPrefs", "lsartworksise"}, "no row \"lsartworksise\" on OffsetPrefs. Did you mean LSArtworkSize?"},
      {{"set", "OffsetPrefs", "LSArtworkSise", "200"}, "shown on OffsetPrefs. Did you mean LSArtworkSize? Rows: "},
      // What to do instead.
      {{"set", "LockOtherPrefs", "LSPrimaryColour", "#1f334a"},
       "row \"LSPrimaryColour\" is a colour: set it with colour LockOtherPrefs LSPrimaryColour #rrggbb"},
      {{"set", "LockOtherPrefs", "LSHideGrabbers", "on"},
       "row \"LSHideGrabbers\" is not shown on LockOtherPrefs: shown only on system versions below 8.1; this "
       "device reports 8.1.2 (--system-version chooses another)"},
      {{"set", "LockOtherPrefs", "LSBackgroundMode", "1"}, "not shown on LockOtherPrefs: another setting hides it now"},
      {{"run", root_.file("absent.vlscript")}, "absent.vlscript: No such file or directory"},
      {{"run", root_.file("folder.vlscript")}, "folder.vlscript: it is a folder, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = vp(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    if (!c.lacks.empty()) {
      EXPECT_EQ(r.err.find(c.lacks), std::string::npos) << r.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

// The row the system version hides is shown on the versions its message names.
TEST_F(SettingsCommands, ARowHiddenByTheSystemVersionIsShownOnTheVersionsItNames) {
  EXPECT_NE(vp({"describe", "LockOtherPrefs", "LSHideGrabbers"}).out.find("shown:        no, shown only on system "
                                                                           "versions below 8.1; this device reports "
                                                                           "8.1.2"),
            std::string::npos);
  auto r = vp({"--system-version", "8.0.2", "set", "LockOtherPrefs", "LSHideGrabbers", "on"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(settings().at("LSHideGrabbers"), Value(true));
  auto shown = vp({"--system-version", "8.0.2", "describe", "LockOtherPrefs", "LSHideGrabbers"});
  EXPECT_NE(shown.out.find("shown:        yes"), std::string::npos) << shown.out;
}

// A negated row stores the opposite of what it shows: resetting removes the
// entry, the row reads its default again, and a watcher hears of it.
TEST_F(SettingsCommands, ResetPutsANegatedRowBackToItsDefaultAndTellsTheExtension) {
  ASSERT_EQ(vp({"set", "OffsetPrefs", "LSArtworkShadow", "off"}).status, 0);
  ASSERT_EQ(vp({"set", "OffsetPrefs", "LSArtworkSize", "200"}).status, 0);
  ASSERT_EQ(settings().at("LSNoArtworkShadow"), Value(1));
  test::Program watcher({"--root", root_.path(), "watch", "--count", "1", "--timeout", "20"});
  ASSERT_TRUE(watcher.waitForOutput("Watching"));
  auto r = vp({"reset", "OffsetPrefs", "LSArtworkShadow"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "LSArtworkShadow reads its default again: on\nRemoved LSNoArtworkShadow from com.mirthwick.velumine\n"
            "Posted com.mirthwick.velumine/ReloadPrefs\n");
  auto seen = watcher.finish();
  EXPECT_NE(seen.out.find("LSNoArtworkShadow: 1 -> (none)"), std::string::npos) << seen.out;
  EXPECT_EQ(settings(), (Dictionary{{"LSArtworkSize", Value(200.0)}}));
  EXPECT_EQ(vp({"get", "OffsetPrefs", "LSArtworkShadow"}).out, "on\n");
  // Nothing left to put back: no write, no notification.
  EXPECT_EQ(vp({"reset", "OffsetPrefs", "LSArtworkShadow"}).out,
            "LSArtworkShadow already reads its default: on\nUnchanged LSNoArtworkShadow = (none) in "
            "com.mirthwick.velumine\n");

  r = vp({"reset", "--all"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Removed LSArtworkSize"), std::string::npos) << r.out;
  EXPECT_TRUE(settings().empty());
  EXPECT_EQ(vp({"get", "OffsetPrefs", "LSArtworkSize"}).out, "280\n");
}

// The settings file may hold another program's keys: reset --all puts back
// the pane's rows only and names what it left, escaped for the terminal;
// --everything empties the file.
TEST_F(SettingsCommands, ResetAllKeepsKeysNoRowNamesAndListsThem) {
  const Dictionary foreign{{"com.other.flag", Value(true)}, {"odd\x1bkey", Value(1)}};
  Dictionary stored = foreign;
  stored["LSArtworkSize"] = Value(200.0);
  ASSERT_TRUE(PlistFile::write(settingsPath(), stored).ok());

  auto r = vp({"reset", "--all"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Removed LSArtworkSize from " + settingsPath() +
                       ": every row reads its default\n"
                       "Kept com.other.flag, odd\\u001bkey: no row names them (reset --all --everything removes "
                       "them too)\nPosted com.mirthwick.velumine/ReloadPrefs\n");
  EXPECT_EQ(settings(), foreign);
  r = vp({"reset", "--all"});
  EXPECT_EQ(r.out.rfind("Nothing stored for the rows: every row reads its default\nKept ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("Posted"), std::string::npos) << r.out;

  EXPECT_EQ(vp({"reset", "--everything"}).status, 2);
  r = vp({"reset", "--all", "--everything"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("Kept"), std::string::npos) << r.out;
  EXPECT_TRUE(settings().empty());
}

TEST_F(SettingsCommands, DumpAndLoadRoundTripAndPostOnlyForChanges) {
  ASSERT_EQ(vp({"set", "VeluminePrefs", "LSTheme", "Midnight"}).status, 0);
  ASSERT_EQ(vp({"colour", "LockOtherPrefs", "LSPrimaryColour", "#1f334a"}).status, 0);
  const Dictionary kept = settings();
  auto dumped = vp({"dump"});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  root_.write("kept.plist", dumped.out);
  EXPECT_EQ(nlohmann::json::parse(vp({"dump", "--json"}).out),
            (nlohmann::json{{"LSTheme", "Midnight"}, {"LSPrimaryColour", "#1f334a"}}));

  ASSERT_EQ(vp({"reset", "--all"}).status, 0);
  test::Program watcher({"--root", root_.path(), "watch", "--count", "1", "--timeout", "20"});
  ASSERT_TRUE(watcher.waitForOutput("Watching"));
  auto r = vp({"load", root_.file("kept.plist")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Stored LSPrimaryColour = \"#1f334a\" in com.mirthwick.velumine\n"
                   "Stored LSTheme = \"Midnight\" in com.mirthwick.velumine\n"
                   "Posted com.mirthwick.velumine/ReloadPrefs\n");
  EXPECT_EQ(watcher.finish().status, 0);
  EXPECT_EQ(settings(), kept);
  r = vp({"load", root_.file("kept.plist")});
  EXPECT_EQ(r.out, "Unchanged LSPrimaryColour = \"#1f334a\" in com.mirthwick.velumine\n"
                   "Unchanged LSTheme = \"Midnight\" in com.mirthwick.velumine\n");
}

// Every entry a row names is checked as `set` would check it before anything
// is written: one that does not fit refuses the whole load, and the settings
// file keeps its bytes. Keys no row names are another program's: loaded as
// they are, and named.
TEST_F(SettingsCommands, LoadChecksEveryEntryAgainstItsRowsBeforeItWrites) {
  const std::string before = "<plist><dict><key>LSCustomOffsets</key><true/></dict></plist>";
  struct Case {
    const char* name;
    std::string entries;  // of the file loaded
    int status;
    std::string out, err;
  } cases[] = {
      {"good", "<key>LSArtworkSize</key><real>200</real><key>LSBackgroundMode</key><integer>2</integer>"
               "<key>LSLargeArtwork</key><false/><key>LSNoArtworkShadow</key><integer>1</integer>"
               "<key>LSPrimaryColour</key><string>#1f334a</string>",
       0,
       "Stored LSArtworkSize = 200 in com.mirthwick.velumine\n"
       "Stored LSBackgroundMode = 2 in com.mirthwick.velumine\n"
       "Removed LSCustomOffsets from com.mirthwick.velumine\n"
       "Stored LSLargeArtwork = false in com.mirthwick.velumine\n"
       "Stored LSNoArtworkShadow = 1 in com.mirthwick.velumine\n"
       "Stored LSPrimaryColour = \"#1f334a\" in com.mirthwick.velumine\n"
       "Posted com.mirthwick.velumine/ReloadPrefs\n",
       ""},
      {"out of range", "<key>LSArtworkSize</key><integer>99999</integer>", 2, "",
       "1 entry does not fit its row; nothing was written:\n"
       "  LSArtworkSize = 99999: row LSArtworkSize on OffsetPrefs takes a number from 100 to 320\n"},
      {"wrong types, all listed",
       "<key>LSArtworkSize</key><string>200</string><key>LSLargeArtwork</key><string>yes</string>"
       "<key>LSPrimaryColour</key><string>red</string><key>LSTheme</key><string>Midnight</string>",
       2, "",
       "3 entries do not fit their rows; nothing was written:\n"
       "  LSArtworkSize = \"200\": row LSArtworkSize on OffsetPrefs takes a number from 100 to 320\n"
       "  LSLargeArtwork = \"yes\": row LSLargeArtwork on LockOtherPrefs is a switch: it holds true or false (or 1 "
       "or 0)\n"
       "  LSPrimaryColour = \"red\": row LSPrimaryColour on LockOtherPrefs takes a colour code such as #1f334a\n"},
      {"not a choice", "<key>LSBackgroundMode</key><integer>7</integer><key>LSTheme</key><string>Nowhere</string>",
       2, "", "  LSBackgroundMode = 7: row LSBackgroundMode on LockOtherPrefs takes one of 0 (Blurred artwork), 1"},
      {"unknown keys", "<key>LSArtworkSize</key><real>300</real><key>com.other.flag</key><true/>"
                       "<key>odd\u202ekey</key><integer>1</integer>",
       0,
       "Stored LSArtworkSize = 300 in com.mirthwick.velumine\n"
       "Removed LSCustomOffsets from com.mirthwick.velumine\n"
       "Stored com.other.flag = true in com.mirthwick.velumine\n"
       "Stored odd\\u202ekey = 1 in com.mirthwick.velumine\n"
       "Posted com.mirthwick.velumine/ReloadPrefs\n",
       "warning: no row names com.other.flag, odd\\u202ekey: loaded them as they are (another program may own "
       "them)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root_.write(kSettings, before);
    root_.write("in.plist", "<plist><dict>" + c.entries + "</dict></plist>");
    auto r = vp({"load", root_.file("in.plist")});
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(settings(), PlistFile::read(root_.file("in.plist")).value());
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
      EXPECT_EQ(root_.read(kSettings), before);
    }
  }
}

// A dry run checks as a load does and prints what the load would change, and
// the file keeps its bytes.
TEST_F(SettingsCommands, LoadDryRunPrintsWhatWouldChangeAndWritesNothing) {
  const std::string before =
      "<plist><dict><key>LSArtworkSize</key><real>200</real><key>LSCustomOffsets</key><true/></dict></plist>";
  root_.write(kSettings, before);
  root_.write("in.plist", "<plist><dict><key>LSArtworkSize</key><real>200</real><key>LSTheme</key>"
                          "<string>Midnight</string><key>com.other.flag</key><true/></dict></plist>");
  auto r = vp({"load", "--dry-run", root_.file("in.plist")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Unchanged LSArtworkSize = 200 in com.mirthwick.velumine\n"
                   "Would remove LSCustomOffsets from com.mirthwick.velumine\n"
                   "Would store LSTheme = \"Midnight\" in com.mirthwick.velumine\n"
                   "Would store com.other.flag = true in com.mirthwick.velumine\n"
                   "Would post com.mirthwick.velumine/ReloadPrefs\n");
  EXPECT_NE(r.err.find("no row names com.other.flag: would load it as it is"), std::string::npos) << r.err;
  EXPECT_EQ(root_.read(kSettings), before);

  root_.write("in.plist", "<plist><dict><key>LSArtworkSize</key><real>20</real></dict></plist>");
  r = vp({"load", "--dry-run", root_.file("in.plist")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("LSArtworkSize = 20: row LSArtworkSize on OffsetPrefs takes a number from 100 to 320"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(root_.read(kSettings), before);
}

TEST_F(SettingsCommands, AFailedSaveNamesTheFileAndTheReasonAndKeepsTheSettings) {
  ASSERT_EQ(vp({"set", "OffsetPrefs", "LSArtworkSize", "200"}).status, 0);
  root_.write("other.plist", "<plist><dict><key>LSArtworkSize</key><real>300</real></dict></plist>");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"reset", "OffsetPrefs", "LSArtworkSize"}, {"reset", "--all"}, {"load", root_.file("other.plist")}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    auto r = vp(args, {"VL_FAULTS=rename:EROFS", "VL_FAULTS_PATH=com.mirthwick.velumine"}, VL_FAULTY_HOST_PATH);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("could not save " + settingsPath() + ": rename: Read-only file system"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Posted"), std::string::npos) << r.out;
    EXPECT_EQ(settings(), (Dictionary{{"LSArtworkSize", Value(200.0)}}));
  }
}

// Another writer holds the settings file's lock: reset waits for it and then
// keeps what that writer wrote.
TEST_F(SettingsCommands, ResetWaitsForAWriterHoldingTheLock) {
  ASSERT_EQ(vp({"set", "OffsetPrefs", "LSArtworkSize", "200"}).status, 0);
  int lock = ::open((settingsPath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  test::Program reset({"--root", root_.path(), "reset", "OffsetPrefs", "LSArtworkSize"});
  // As the other writer, under the lock: a whole new file with one more entry.
  root_.write(kSettings,
              "<plist><dict><key>LSArtworkSize</key><real>200</real><key>LSCustomOffsets</key><true/></dict></plist>");
  ::flock(lock, LOCK_UN);
  ::close(lock);
  auto r = reset.finishWithin(60);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(settings(), (Dictionary{{"LSCustomOffsets", Value(true)}}));
}

TEST_F(SettingsCommands, ListAndDescribeGiveKeysDefaultsAndRanges) {
  auto pages = nlohmann::json::parse(vp({"list", "--json"}).out);
  ASSERT_GE(pages.size(), 4u);
  EXPECT_EQ(pages[0]["page"], "VeluminePrefs");
  EXPECT_FALSE(pages[0].contains("from"));
  nlohmann::json offsets;
  for (auto& p : pages)
    if (p["page"] == "OffsetPrefs") offsets = p;
  EXPECT_EQ(offsets["from"], (nlohmann::json{{"page", "VeluminePrefs"}, {"row", "offsets"}}));

  std::map<std::string, nlohmann::json> rows;
  for (auto& row : nlohmann::json::parse(vp({"list", "LockOtherPrefs", "--json"}).out)) rows[row["id"]] = row;
  EXPECT_FALSE(rows.count("lsGeneralGroup"));  // groups hold nothing
  EXPECT_EQ(rows["LSBackgroundMode"]["shown"], false);
  EXPECT_EQ(rows["LSBackgroundMode"]["values"], (nlohmann::json{0, 1, 2, 3}));
  EXPECT_EQ(rows["LSPrimaryColour"]["default"], "#ffffff");

  auto row = nlohmann::json::parse(vp({"describe", "OffsetPrefs", "LSArtworkShadow", "--json"}).out);
  EXPECT_EQ(row["key"], "LSNoArtworkShadow");
  EXPECT_EQ(row["negate"], true);
  EXPECT_EQ(row["default"], true);  // as the row shows it: a switch
  EXPECT_EQ(row["notification"], "com.mirthwick.velumine/ReloadPrefs");
  row = nlohmann::json::parse(vp({"describe", "OffsetPrefs", "LSArtworkSize", "--json"}).out);
  EXPECT_EQ(row["min"], 100);
  EXPECT_EQ(row["max"], 320);
  EXPECT_EQ(row["value"], 280);
  EXPECT_NE(vp({"list", "OffsetPrefs"}).out.find("LSArtworkSize        Slider (VLBetterSliderCell)  LSArtworkSize        "
                                                  "280      100 to 320\n"),
            std::string::npos);
}

TEST_F(SettingsCommands, CompletionOffersCommandsPagesRowsChoicesAndDevices) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> includes, excludes;
  } cases[] = {
      {{""}, {"get", "reset", "list", "show"}, {"complete"}},
      {{"--device", ""}, {"iphone", "iphone6plus", "ipad"}, {}},
      {{"--orientation", ""}, {"portrait", "landscape"}, {"iphone"}},
      {{"get", ""}, {"VeluminePrefs", "OffsetPrefs", "LockOtherPrefs"}, {}},
      {{"get", "OffsetPrefs", "LSArt"}, {"LSArtworkSize", "LSArtworkShadow"}, {"LSCustomOffsets", "lsOffsetGroup"}},
      {{"press", "VeluminePrefs", ""}, {"emailSupport", "heart", "offsets"}, {"LSEnabled"}},
      {{"set", "VeluminePrefs", "LSTheme", ""}, {"Default", "Midnight", "Vinyl"}, {}},
      {{"set", "OffsetPrefs", "LSCustomOffsets", "o"}, {"on", "off"}, {}},
      {{"reset", "--"}, {"--all", "--everything"}, {"--json", "--help"}},
      {{"run", ""}, {"@files"}, {}},
      {{"serve", "--artwork", "o"}, {"ocean"}, {"sunset", "@files"}},
  };
  for (const Case& c : cases) {
    // The line being completed names the device root, as a user's would.
    std::vector<std::string> args{"complete", "--root", root_.path()};
    args.insert(args.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(testing::PrintToString(c.words));
    auto r = vp(args);
    EXPECT_EQ(r.status, 0) << r.err;
    auto found = lines(r.out);
    for (const auto& want : c.includes) EXPECT_NE(std::find(found.begin(), found.end(), want), found.end()) << want;
    for (const auto& not_ : c.excludes) EXPECT_EQ(std::find(found.begin(), found.end(), not_), found.end()) << not_;
  }
}

TEST_F(SettingsCommands, TheManualPageIsTheHelpAsBuilt) {
  auto r = test::runProgram({"--man"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* part : {".TH VELUMINE\\-PREFS 1", ".SS \"velumine\\-prefs get PAGE ROW\"",
                           ".SS \"velumine\\-prefs reset [PAGE] [ROW]\"", ".B \\-\\-all", ".SH \"EXIT STATUS"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  EXPECT_EQ(r.out.find(".SS \"velumine\\-prefs complete"), std::string::npos);
  std::ifstream built(VL_MAN_PAGE);
  std::string page((std::istreambuf_iterator<char>(built)), std::istreambuf_iterator<char>());
  EXPECT_EQ(page, r.out);
}

}  // namespace
}  // namespace vl
