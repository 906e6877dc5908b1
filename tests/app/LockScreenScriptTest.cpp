// The lock-screen script kept in the repository runs through the program,
// and `set` on the page prints it after its delayed rebuild.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/RunProgram.h"
#include "tests/support/TempRoot.h"

namespace vl::test {
namespace {

using ::testing::HasSubstr;

// The program's root is a device folder inside a scratch directory made anew for each test; runs
// within a test build on each other's stored settings.
class LockScreenApp : public ::testing::Test {
 protected:
  ProgramResult run(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {"--root", scratch_.path() + "/device"});
    return runProgram(std::move(args), input);
  }
  // Keeps the page's order, so comparing the lists checks where rows stand as well as which ones
  // are shown.
  static std::vector<std::string> ids(const nlohmann::json& page) {
    std::vector<std::string> out;
    for (const auto& r : page["rows"]) out.push_back(r["id"]);
    return out;
  }
  TempRoot scratch_;
};

const std::string kScript = std::string(VL_SOURCE_DIR) + "/docs/scripts/lockscreen.vlscript";

TEST_F(LockScreenApp, TheRepositoryScriptPassesAndEachShowIsOneJsonLine) {
  ProgramResult r = run({"run", kScript, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<nlohmann::json> pages;
  std::istringstream lines(r.out);
  // Every printed line is parsed, so one that is not JSON throws and fails the test. Records of
  // other steps are then left out.
  for (std::string line; std::getline(lines, line);)
    if (auto object = nlohmann::json::parse(line); object["step"] == "show") pages.push_back(std::move(object));
  // Has to stop the test on a wrong count, because pages.back() below is undefined for an empty
  // list.
  ASSERT_EQ(pages.size(), 3u);
  for (const auto& p : pages) EXPECT_EQ(p["controller"], "LockOtherSettingsController");
  // NoBlur is listed here and LSBackgroundMode is not. With ArtworkBG on, as in the rebuild test
  // below, it is the other way round.
  EXPECT_EQ(ids(pages.back()),
            (std::vector<std::string>{"lsGeneralGroup", "LSLargeArtwork", "LSRoundedArtwork", "lsArtworkGroup",
                                      "colourFromArtwork", "ArtworkBG", "NoBlur", "colGroup", "LSPrimaryColour",
                                      "LSSecondaryColour"}));
}

TEST_F(LockScreenApp, AWrongExpectationNamesItsLineAndBothLists) {
  ProgramResult r = run({"run", "-"}, "open LockOtherPrefs\n# a comment\nset ArtworkBG on\nwait 0.3\nexpect-rows NoBlur\nshow\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("expected rows: NoBlur"));
  EXPECT_THAT(r.err, HasSubstr("shown rows:  lsGeneralGroup"));
  EXPECT_THAT(r.err, HasSubstr("stdin:5: step failed: expect-rows NoBlur"));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("More lock screen settings")));  // stopped before `show`
}

TEST_F(LockScreenApp, SetPrintsThePageAfterItsRebuild) {
  // Turned on first so that the next command has something to undo: switching ArtworkBG on turns
  // colourFromArtwork off again, and the page printed at the end must already show that.
  ASSERT_EQ(run({"set", "LockOtherPrefs", "colourFromArtwork", "on"}).status, 0);
  ProgramResult r = run({"set", "LockOtherPrefs", "ArtworkBG", "on", "--json"});
  // Parsing the whole output at once also proves that only one page was printed, since text after
  // the first document would throw.
  ASSERT_EQ(r.status, 0) << r.err;
  // One document: the page as it settled, with the rows that slid on the way.
  auto page = nlohmann::json::parse(r.out);
  EXPECT_EQ(ids(page), (std::vector<std::string>{"lsGeneralGroup", "LSLargeArtwork", "LSRoundedArtwork",
                                                 "lsArtworkGroup", "colourFromArtwork", "ArtworkBG",
                                                 "LSBackgroundMode", "colGroup", "LSPrimaryColour",
                                                 "LSSecondaryColour", "LSControlBlending"}));
  const nlohmann::json* fromArtwork = nullptr;
  for (const auto& row : page["rows"])
    if (row["id"] == "colourFromArtwork") fromArtwork = &row;
  ASSERT_NE(fromArtwork, nullptr) << r.out;
  EXPECT_EQ((*fromArtwork)["value"], false);  // stored as the integer 0, read as the switch it is
  EXPECT_EQ(page["moved"][1], (nlohmann::json{{"row", "LSBackgroundMode"}, {"did", "slides in"}}));
}

TEST_F(LockScreenApp, MusicPageFollowsItsSwitches) {
  // BackgroundMode is expected directly after ArtworkBG goes on, with no wait between. That
  // colourFromArtwork has gone off is checked only after 0.3 seconds of script time. The last step
  // passes a backslash and a space, which do not join the two words into one choice.
  ProgramResult r = run({"run", "-"},
                    "open MusicOtherPrefs\n"
                    "expect-rows musicArtworkGroup colourFromArtwork ArtworkBG musicPlayerGroup MusicLargeArtwork "
                    "MusicRoundedArtwork MusicHideVolume musicColGroup MusicPrimaryColour MusicSecondaryColour\n"
                    "set colourFromArtwork on\n"
                    "set ArtworkBG on\n"
                    "expect-rows musicArtworkGroup colourFromArtwork ArtworkBG BackgroundMode musicPlayerGroup "
                    "MusicLargeArtwork MusicRoundedArtwork MusicHideVolume musicColGroup MusicPrimaryColour "
                    "MusicSecondaryColour\n"
                    "wait 0.3\n"
                    "expect-value colourFromArtwork off\n"
                    "set BackgroundMode Dimmed\\ artwork\n");
  EXPECT_EQ(r.status, 1) << "a value with an escaped space is not a choice";
  // Relies on the first script having left ArtworkBG on in the same root, because BackgroundMode
  // is not among the rows of the untouched page. Quotes keep the two words together, and the
  // choice reads back as the number 1, not as its title.
  ProgramResult ok = run({"run", "-"}, "open MusicOtherPrefs\nset BackgroundMode \"Dimmed artwork\"\nexpect-value BackgroundMode 1\n");
  EXPECT_EQ(ok.status, 0) << ok.err;
}

}  // namespace
}  // namespace vl::test
