// Web links reach the desktop's opener as one argument, untouched by any shell;
// anything that is not a plain web link never reaches it.

#include "host/ui/DesktopOpener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "host/ui/Application.h"
#include "host/ui/Device.h"
#include "host/ui/HostEnvironment.h"
#include "tests/support/TempRoot.h"

namespace vl::test {
namespace {

class Opener : public ::testing::Test {
 protected:
  Opener() {
    // A stand-in opener that writes how many arguments it got, then each one.
    const std::string script = root_.path() + "/opener";
    // The script writes the argument count and then each argument on its own line, so a link split
    // by a shell would show as a count above 1.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$VL_OPENER_OUT\"\n";
    ::chmod(script.c_str(), 0755);
    ::setenv("VL_OPENER_OUT", (root_.path() + "/received").c_str(), 1);
    DesktopOpener::setProgram(script);
  }
  ~Opener() override {
    // The program name and the environment variable are process-wide, so both are undone for later
    // tests.
    DesktopOpener::setProgram("xdg-open");
    ::unsetenv("VL_OPENER_OUT");
    Application::shared().reset();
  }
  // Returns the whole file with its line ends, or an empty string when the opener never wrote one.
  std::string received() const {
    std::ifstream in(root_.path() + "/received");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TempRoot root_;
};

TEST_F(Opener, ALinkArrivesAsOneArgumentExactlyAsGiven) {
  // Holds separators, a pipe, command substitutions, quotes and wildcards. A shell would act on
  // them, for instance by creating the file "pwned".
  const std::string link = "https://example.com/a;b|c&d$(touch${IFS}pwned)`id`'\"*?>x";
  pid_t pid = DesktopOpener::open(link);
  ASSERT_GT(pid, 0);
  // The child writes its file on its own time, so it must have ended before received() reads it.
  EXPECT_EQ(DesktopOpener::wait(pid), 0);
  EXPECT_EQ(received(), "1\n" + link + "\n");
  struct stat st {};
  // Looks in both the temporary root and the working directory, since a relative touch would land
  // in the latter.
  EXPECT_NE(::stat((root_.path() + "/pwned").c_str(), &st), 0);
  EXPECT_NE(::stat("pwned", &st), 0);
}

TEST_F(Opener, OnlyPlainWebLinksAreHandedOver) {
  struct Case {
    std::string link;
    bool web;
  } cases[] = {
      {"https://twitter.com/mirthwick", true},
      {"HTTP://EXAMPLE.COM", true},
      {"twitter:///user?screen_name=mirthwick", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"-x https://a", false},
      {"https://", false},
      {"https://a b", false},
      {"https://a\nb", false},
      {"https://a\tb", false},
      {std::string("https://a\0b", 11), false},
      {"https://a\x7f", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(DesktopOpener::isWebLink(c.link), c.web);
    if (!c.web) {
      EXPECT_EQ(DesktopOpener::open(c.link), -1);
    }
  }
}

TEST_F(Opener, AMissingOpenerIsReportedNotThrown) {
  DesktopOpener::setProgram(root_.path() + "/no-such-opener");
  EXPECT_EQ(DesktopOpener::open("https://example.com"), -1);
}

TEST_F(Opener, TheApplicationHandsOverOnlyWhenAskedAndOnlyWebLinks) {
  DeviceProfile device;
  // Makes the twitter scheme openable on this device, so its hand-off result reflects the web link
  // rule rather than an unknown scheme.
  device.openableSchemes.insert("twitter");
  HostEnvironment host({.device = device});
  Application& app = Application::shared();
  app.openURL("https://example.com/quiet");
  // The index follows the order of the openURL calls. This first link is a web link, but the
  // hand-off is not switched on yet, so nothing starts.
  EXPECT_EQ(app.desktopHandOff(0), Application::DesktopHandOff::None);

  app.setOpensWebLinksOnDesktop(true);
  DesktopOpener::setProgram("true");
  app.openURL("twitter:///user?screen_name=mirthwick");
  EXPECT_EQ(app.desktopHandOff(1), Application::DesktopHandOff::None);
  app.openURL("https://example.com/loud");
  EXPECT_EQ(app.desktopHandOff(2), Application::DesktopHandOff::Started);
  DesktopOpener::setProgram(root_.path() + "/no-such-opener");
  app.openURL("https://example.com/lost");
  EXPECT_EQ(app.desktopHandOff(3), Application::DesktopHandOff::Failed);
  // All four are recorded as opened, whether they were handed over, kept back or failed to start.
  EXPECT_EQ(app.openedURLs().size(), 4u);
}

}  // namespace
}  // namespace vl::test
