// A command does the work it needs, once: what it opens and looks up is
// counted through the file layer's seam in the host program's own process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "tests/support/RunProgram.h"
#include "tests/support/TempRoot.h"

namespace vl {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kSettings = "/User/Library/Preferences/com.mirthwick.velumine.plist";
constexpr const char* kBundle = "/Library/PreferenceBundles/VeluminePrefs.bundle/";
constexpr const char* kThemes = "/Library/Application Support/Velumine/Themes";

class CommandCost : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(vp({"init"}).status, 0); }

  test::ProgramResult vp(std::vector<std::string> args, std::vector<std::string> env = {}) {
    args.insert(args.begin(), {"--root", root_.path()});
    return test::runProgram(args, {}, std::move(env), VL_FAULTY_HOST_PATH);
  }

  struct Counts {
    std::map<std::string, int> opens, lookups;
    int lookupsBelow(const std::string& folder) const {
      int n = 0;
      for (const auto& [path, count] : lookups)
        if (path.rfind(folder + "/", 0) == 0) n += count;
      return n;
    }
  };

  // The command run with its calls counted.
  Counts counted(std::vector<std::string> args) {
    const std::string file = root_.path() + "/../" + std::to_string(::getpid()) + "-counts";
    test::ProgramResult r = vp(std::move(args), {"VL_COUNT_FILE=" + file});
    EXPECT_EQ(r.status, 0) << r.err;
    Counts c;
    std::ifstream in(file);
    std::string op;
    int n = 0;
    for (std::string path; in >> op >> n && std::getline(in >> std::ws, path);)
      (op == "open" ? c.opens : c.lookups)[path] += n;
    std::remove(file.c_str());
    return c;
  }

  std::string real(const std::string& devicePath) const { return root_.real(devicePath); }
  // How often the themes folder was listed.
  static int themeListings(const Counts& c, const std::string& themes) { return c.opens.at(themes + "/."); }

  // Rows of the page that read a setting as the page shows them.
  int shownSettingRows(const std::string& page) {
    test::ProgramResult r = vp({"list", page, "--json"});
    int n = 0;
    for (const auto& row : nlohmann::json::parse(r.out))
      if (row.contains("key") && row.contains("domain") && row["shown"] == true) ++n;
    return n;
  }

  test::TempRoot root_;
};

// The named page is built once: its resource list read for it and for its
// rows' facts, each row's value read once as the page shows it, then the
// value asked for and the look that tells an unreadable file.
TEST_F(CommandCost, AGetBuildsItsPageOnceAndReadsEachShownRowOnce) {
  struct Case {
    std::vector<std::string> command;
    std::string list;
  };
  for (const Case& c : {Case{{"get", "VeluminePrefs", "LSEnabled"}, "VeluminePrefs"},
                        Case{{"describe", "VeluminePrefs", "MusicTheme"}, "VeluminePrefs"}}) {
    SCOPED_TRACE(c.command[0]);
    const Counts counts = counted(c.command);
    EXPECT_EQ(counts.opens.at(real(kBundle + c.list + ".plist")), 2);
    EXPECT_EQ(counts.opens.at(real(kSettings)), shownSettingRows(c.list) + 2);
    EXPECT_EQ(themeListings(counts, real(kThemes)), 1) << "the themes folder is listed once";
    for (const char* other : {"LockOtherPrefs", "MusicOtherPrefs", "OffsetPrefs"})
      EXPECT_EQ(counts.opens.count(real(kBundle + std::string(other) + ".plist")), 0u) << other;
  }
}

// A page further in is reached through the pages on its way, each built
// once; a page off the way is only made to tell its name, never shown.
TEST_F(CommandCost, APageFurtherInIsReachedThroughThePagesOnItsWay) {
  const Counts counts = counted({"get", "OffsetPrefs", "LSCustomOffsets"});
  EXPECT_EQ(counts.opens.at(real(kBundle + std::string("VeluminePrefs.plist"))), 1);
  EXPECT_EQ(counts.opens.at(real(kBundle + std::string("OffsetPrefs.plist"))), 2);
  EXPECT_EQ(counts.opens.at(real(kBundle + std::string("LockOtherPrefs.plist"))), 1);
  EXPECT_EQ(themeListings(counts, real(kThemes)), 1);
  // The first page's rows, the offsets page's, and what the lock screen page
  // reads to tell which of its rows it shows: never a whole page twice.
  EXPECT_LT(counts.opens.at(real(kSettings)),
            shownSettingRows("VeluminePrefs") + 2 * shownSettingRows("OffsetPrefs"));
}

// Every theme is looked at once, whatever asks for the list while the page is built.
TEST_F(CommandCost, ShowLooksAtEachThemeOnce) {
  constexpr int kThemeCount = 300;
  for (int i = 0; i < kThemeCount; ++i)
    root_.makeFolder(std::string(kThemes) + "/Theme" + std::to_string(i) + "/iPhone");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"show"}, {"get", "VeluminePrefs", "LSTheme"}}) {
    SCOPED_TRACE(command[0]);
    const Counts counts = counted(command);
    EXPECT_EQ(themeListings(counts, real(kThemes)), 1);
    EXPECT_EQ(counts.lookupsBelow(real(kThemes)), kThemeCount);
  }
}

// A command that shows values says when their file cannot be read, for the
// rows it shows.
TEST_F(CommandCost, AnUnreadableSettingsFileIsToldForTheRowsShown) {
  root_.write(kSettings,
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<plist version=\"1.0\"><dict/></plist>\n");
  for (const std::vector<std::string>& command : {std::vector<std::string>{"get", "VeluminePrefs", "LSEnabled"},
                                                  {"describe", "OffsetPrefs", "LSArtworkSize"},
                                                  {"show", "OffsetPrefs"}}) {
    SCOPED_TRACE(command[0]);
    test::ProgramResult r = vp(command);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("warning: cannot read " + real(kSettings)));
    EXPECT_THAT(r.err, HasSubstr("rows show their defaults"));
  }
  test::ProgramResult noValue = vp({"describe", "VeluminePrefs", "lockOther"});
  EXPECT_EQ(noValue.status, 0) << noValue.err;
  EXPECT_THAT(noValue.err, Not(HasSubstr("warning")));
}

}  // namespace
}  // namespace vl
