// The host program, run as a user runs it: typing exact slider values.

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/foundation/PlistFile.h"

namespace vl {
namespace {

// Each test gets a new folder holding the device root plus the in, out and err files of the last
// run. Runs within one test share that root, so what one run stores is there for the next.
class EnterCommandTest : public ::testing::Test {
 protected:
  struct Result {
    int status;
    std::string out, err;
  };

  void SetUp() override {
    // A writable array, because mkdtemp replaces the six X characters in place. The finished name
    // is copied to dir_ only once the call has succeeded.
    char folder[] = "/tmp/vl-enter-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string root() const { return dir_ + "/device"; }
  std::string program() const { return std::string(VL_APP_PATH) + " --root " + root(); }

  static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // `args` are shell words, already quoted where needed.
  Result run(const std::string& args, const std::string& input = "") {
    // The temporary stream is closed at the end of this statement, so the input is on disk before
    // the shell opens it. With no input the file is empty, and the program reads end of file
    // instead of waiting on the terminal.
    std::ofstream(dir_ + "/in") << input;
    std::string command = program() + " " + args + " <" + dir_ + "/in >" + dir_ + "/out 2>" + dir_ + "/err";
    int raw = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, hence the macros. A shell ended by a
    // signal gives -1, which no expected status equals.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir_ + "/out"), slurp(dir_ + "/err")};
  }

  Value stored(const std::string& key) const {
    // Reads the plist in the test's own process, so the check rests on what reached the disk and
    // not on what the program printed.
    auto file = PlistFile::read(root() + "/User/Library/Preferences/com.mirthwick.velumine.plist");
    return file.ok() ? Value(*file)[key] : Value();  // no file: nothing stored
  }

  std::string dir_;
};

TEST_F(EnterCommandTest, TypedValueIsShownStoredAndAnnouncedLater) {
  Result r = run("enter OffsetPrefs LSArtworkOffsetX 42 --negate");
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole transcript is compared, which pins the order too: 42 becomes -42 before Enter is
  // pressed, and the value is stored before the notification is posted.
  EXPECT_EQ(r.out,
            "Dialog: \"Horizontal offset\" \"Please enter a value between -160 and 160.\" buttons: [Cancel] [Enter] "
            "field: \"\"\n"
            "Typed \"42\"\n"
            "Pressed \"Negate\": field \"-42\"\n"
            "Pressed \"Enter\"\n"
            "Slider shows -42\n"
            "Stored LSArtworkOffsetX = -42 in com.mirthwick.velumine\n"
            "Posted com.mirthwick.velumine/ReloadPrefs\n");
  EXPECT_EQ(stored("LSArtworkOffsetX"), Value(-42));
}

TEST_F(EnterCommandTest, RefusedValueShowsTheErrorDialogAndStoresNothing) {
  // 99 is one below the row's lower limit of 100, so this tests the edge of the range.
  Result r = run("enter OffsetPrefs LSArtworkSize 99");
  EXPECT_EQ(r.status, 1);
  // The searched text spans two lines, so the error dialog has to come straight after the press of
  // Enter.
  EXPECT_NE(r.out.find("Pressed \"Enter\"\nDialog: \"Error\" \"Ensure you enter a valid value.\" buttons: [OK]\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("posted"), std::string::npos);
  EXPECT_TRUE(stored("LSArtworkSize").isNone());
}

TEST_F(EnterCommandTest, NegateIsRefusedOnAPad) {
  Result r = run("--device ipad enter OffsetPrefs LSArtworkOffsetX 5 --negate");
  // Status 2 marks a request that the page cannot carry out, while a value refused by the dialog,
  // as in the test above, ends with 1.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no \"Negate\" button"), std::string::npos) << r.err;
  EXPECT_TRUE(stored("LSArtworkOffsetX").isNone());
}

TEST_F(EnterCommandTest, RowWithoutEntryButtonIsRefused) {
  Result r = run("enter OffsetPrefs LSCustomOffsets 1");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("row \"LSCustomOffsets\" has no entry button"), std::string::npos) << r.err;
}

TEST_F(EnterCommandTest, ScriptStepsDriveTheDialogs) {
  // Typing 31 and negating gives -31, which Enter refuses as below 100. Pressing OK brings the
  // entry dialog back with an empty field, so 300 is typed afresh and not added to the old text.
  Result r = run("run -",
                 "open OffsetPrefs\n"
                 "tap-entry LSArtworkSize\n"
                 "type 31\n"
                 "negate\n"
                 "show\n"
                 "alert Enter\n"
                 "alert OK\n"
                 "type 300\n"
                 "alert Enter\n"
                 "wait 0.2\n"
                 "expect-value LSArtworkSize 300\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string entry =
      "Dialog: \"Artwork size\" \"Please enter a value between 100 and 320.\" buttons: [Cancel] [Enter] field: ";
  EXPECT_NE(r.out.find(entry + "\"-31\"\n"), std::string::npos) << "show lists the dialog:\n" << r.out;
  // The entry dialog printed right after the error has the field "", which shows that -31 was
  // dropped.
  EXPECT_NE(r.out.find("Dialog: \"Error\" \"Ensure you enter a valid value.\" buttons: [OK]\n" + entry + "\"\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(stored("LSArtworkSize"), Value(300));
}

TEST_F(EnterCommandTest, ScriptStepsExplainWhatIsMissing) {
  Result r = run("run -", "open OffsetPrefs\nalert Enter\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no dialog is shown"), std::string::npos) << r.err;

  // With a dialog open, a wrong button name is answered with the buttons that exist. Both scripts
  // fail while running, so the status is 1 and not 2.
  r = run("run -", "open OffsetPrefs\ntap-entry LSArtworkSize\nalert Done\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no button \"Done\". Buttons: Cancel, Enter"), std::string::npos) << r.err;
}

TEST_F(EnterCommandTest, WatchInAnotherProcessSeesTheTypedValue) {
  ASSERT_EQ(run("init").status, 0);
  // One notification ends the watcher. The timeout of 20 seconds keeps a missed one from blocking
  // the reads below for good.
  std::string command = program() + " watch --count 1 --timeout 20";
  FILE* watch = popen(command.c_str(), "r");
  ASSERT_NE(watch, nullptr);
  char line[512];
  // The first line says the watcher is listening.
  ASSERT_NE(fgets(line, sizeof line, watch), nullptr);
  // The value must not be entered before this line has arrived, or the post could come before the
  // watcher listens.
  ASSERT_NE(std::string(line).find("Watching"), std::string::npos) << line;

  Result r = run("enter OffsetPrefs MusicArtworkSize 123");
  EXPECT_EQ(r.status, 0) << r.err;

  std::string seen;
  while (fgets(line, sizeof line, watch)) seen += line;
  // The loop above ends when the watcher closes its output. pclose then collects its exit status,
  // which is encoded as a wait status.
  int status = pclose(watch);
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
  EXPECT_EQ(seen,
            "com.mirthwick.velumine/ReloadPrefs\n"
            "  com.mirthwick.velumine MusicArtworkSize: (none) -> 123\n");
}

}  // namespace
}  // namespace vl
