// velumine-prefs on the root page: what a user sees and what pressing does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/RunProgram.h"
#include "tests/support/TempRoot.h"

namespace vl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kThemes = "/Library/Application Support/Velumine/Themes";

class RootPageApp : public ::testing::Test {
 protected:
  // A device root the program has never seen.
  RootPageApp() : device_(scratch_.path() + "/device") {}
  ProgramResult run(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {"--root", device_});
    return runProgram(std::move(args), input);
  }
  nlohmann::json row(const nlohmann::json& page, const std::string& id) {
    for (const auto& r : page["rows"])
      if (r["id"] == id) return r;
    ADD_FAILURE() << "no row " << id;
    return {};
  }
  TempRoot scratch_;
  std::string device_;
};

TEST_F(RootPageApp, FirstRunShowsTheRootPageWithDemoThemesAndVersion) {
  ProgramResult r = run({});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("[VeluminePrefsListController, VeluminePrefs]"));
  EXPECT_THAT(r.out, HasSubstr("choices: Default, Midnight, Vinyl"));
  EXPECT_THAT(r.out, HasSubstr("footer: Velumine 1.7.1 by Mirthwick"));

  ProgramResult tablet = run({"--device", "ipad", "show", "--json"});
  ASSERT_EQ(tablet.status, 0) << tablet.err;
  auto page = nlohmann::json::parse(tablet.out);
  EXPECT_EQ(row(page, "LSTheme")["values"], nlohmann::json::array({"Default"}));
  EXPECT_EQ(row(page, "MusicTheme")["titles"], nlohmann::json::array({"Default"}));
  EXPECT_EQ(row(page, "copyright")["footer"], "Velumine 1.7.1 by Mirthwick");
}

TEST_F(RootPageApp, PickingAThemeStoresIt) {
  ASSERT_EQ(run({"init"}).status, 0);
  ProgramResult r = run({"set", "VeluminePrefs", "MusicTheme", "Vinyl", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(row(nlohmann::json::parse(r.out), "MusicTheme")["value"], "Vinyl");

  ProgramResult unknown = run({"set", "VeluminePrefs", "MusicTheme", "Nope"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_THAT(unknown.err, HasSubstr("Choices: Default, Midnight, Vinyl"));
}

TEST_F(RootPageApp, PressingReportsWhatTheDeviceCouldDo) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{"press", "VeluminePrefs", "heart"},
       "Presented ComposeViewController: service: com.apple.social.twitter, text: \"I'm using Velumine (by "
       "@mirthwick) to make my music app and lockscreen look awesome!\"\n"},
      {{"--no-post-service", "press", "VeluminePrefs", "heart"},
       "Dialog: \"Error\" \"Unable to tweet at this time.\" buttons: [OK]\n"},
      {{"--system-version", "8.4", "press", "VeluminePrefs", "emailSupport"},
       "Presented MailComposeViewController: to: support@mirthwick.com, subject: \"Velumine 1.7.1 - "},
      {{"--no-mail", "press", "VeluminePrefs", "emailSupport"},
       "Dialog: \"Error\" \"You seem to be unable to send emails.\" buttons: [OK]\n"},
      {{"press", "VeluminePrefs", "twitter"}, "Opened link https://twitter.com/mirthwick\n"},
      {{"--with-app", "twitter", "press", "VeluminePrefs", "twitter"},
       "Opened link twitter:///user?screen_name=mirthwick\n"},
      {{"press", "VeluminePrefs", "lockOther"}, "Opened page LockOtherPrefs\n"},
      {{"press", "VeluminePrefs", "musicOther"}, "Opened page MusicOtherPrefs\n"},
      {{"press", "VeluminePrefs", "offsets"}, "Opened page OffsetPrefs\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 1] + " " + c.args[0]);
    ProgramResult r = run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.expected));
  }
  EXPECT_THAT(run({"--system-version", "8.4", "press", "VeluminePrefs", "emailSupport"}).out, HasSubstr(" : 8.4\""));
}

TEST_F(RootPageApp, AHostileThemesFolderStillShowsThePage) {
  ASSERT_EQ(run({"init"}).status, 0);
  scratch_.link("/device" + kThemes + "/Loop", "Loop");
  scratch_.link("/device" + kThemes + "/Up", "../../../../..");
  scratch_.writeFile("/device" + kThemes + "/new\nline/iPhone");
  ProgramResult r = run({"show"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("choices: "));
  EXPECT_THAT(r.out, Not(HasSubstr("Loop")));
  EXPECT_THAT(r.out, Not(HasSubstr("new")));

  std::filesystem::remove_all(scratch_.real("/device" + kThemes));
  scratch_.link("/device" + kThemes, "Themes");
  r = run({"show"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("choices: (none)"));
}

}  // namespace
}  // namespace vl::test
