// Writes that replace a settings file the reader does not take, and the
// bounds on what a script may feed the program, through the real program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/foundation/PlistCodec.h"
#include "host/foundation/PlistFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettings = "User/Library/Preferences/com.mirthwick.velumine.plist";

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A valid list one level deeper than the reader takes: a dictionary holding
// arrays: 513 levels in all.
std::string pastTheDepthLimit() {
  std::string xml = "<plist><dict><key>deep</key>";
  for (int i = 0; i < PlistCodec::kMaxDepth; ++i) xml += "<array>";
  for (int i = 0; i < PlistCodec::kMaxDepth; ++i) xml += "</array>";
  return xml + "</dict></plist>";
}

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(vp({"init"}).status, 0); }
  test::ProgramResult vp(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {"--root", root_.path()});
    return test::runProgram(args, input);
  }
  std::string settingsPath() const { return root_.file(kSettings); }
  std::string folder() const { return fs::path(settingsPath()).parent_path().string(); }
  // The copies kept aside beside the settings file.
  std::vector<std::string> keptCopies() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder()))
      if (e.path().filename().string().find(".unreadable-") != std::string::npos) names.push_back(e.path().string());
    return names;
  }
  void clearCopies() const {
    for (const std::string& copy : keptCopies()) fs::remove(copy);
  }
  test::TempDir root_;
};

// Whatever front end makes the write, the set-aside is said once, on
// standard error, naming the file, its copy and the new file.
TEST_F(ReplaceFile, EveryWriteThatSetsAFileAsideSaysSoOnce) {
  const std::string damaged = "not a property list";
  root_.write("good.plist", "<plist><dict><key>LSArtworkSize</key><real>300</real></dict></plist>");
  struct Case {
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {{"set", "OffsetPrefs", "LSArtworkSize", "300"}, {}},
      {{"reset", "OffsetPrefs", "LSArtworkSize"}, {}},
      {{"reset", "--all"}, {}},
      {{"load", root_.file("good.plist")}, {}},
      {{"enter", "OffsetPrefs", "LSArtworkSize", "300"}, {}},
      {{"run", "-"}, "open OffsetPrefs\nset LSArtworkSize 300\nshow\n"},
      {{"colour", "LockOtherPrefs", "LSPrimaryColour", "#1f334a"}, {}},
      {{"run", "-"}, "open OffsetPrefs\ntap-entry LSArtworkSize\ntype 300\nalert Enter\nwait 0.3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    clearCopies();
    root_.write(kSettings, damaged);
    auto r = vp(c.args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> copies = keptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(root_.read(fs::relative(copies[0], root_.path()).string()), damaged);
    EXPECT_EQ(count(r.err, "kept it aside"), 1u) << r.err;
    EXPECT_NE(r.err.find("warning: " + settingsPath() + " could not be read ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kept it aside as " + copies[0] + "; a new " + settingsPath() + " takes its place\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(PlistFile::read(settingsPath()).ok());
  }
}

// A file past the reader's limits may be valid: one setting's change refuses
// it and says what replaces it; reset --all and load replace it on purpose,
// keeping it aside as a damaged file is.
TEST_F(ReplaceFile, AFilePastTheLimitsIsReplacedOnlyByAWholeFileWrite) {
  const std::string deep = pastTheDepthLimit();
  ASSERT_EQ(PlistCodec::decodeChecked(deep).refusal, PlistCodec::Refusal::Limit);
  root_.write("good.plist", "<plist><dict><key>LSArtworkSize</key><real>300</real></dict></plist>");

  root_.write(kSettings, deep);
  auto r = vp({"set", "OffsetPrefs", "LSArtworkSize", "250"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("error: could not save " + settingsPath() +
                       ": past the reader's limit of 512 levels; `reset --all` or `load FILE` set it aside and "
                       "start anew\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(root_.read(kSettings), deep);
  EXPECT_TRUE(keptCopies().empty());

  const struct {
    std::vector<std::string> args;
    Dictionary after;
  } replacing[] = {
      {{"reset", "--all"}, {}},
      {{"load", root_.file("good.plist")}, {{"LSArtworkSize", Value(300.0)}}},
  };
  for (const auto& c : replacing) {
    SCOPED_TRACE(c.args[0]);
    clearCopies();
    root_.write(kSettings, deep);
    r = vp(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> copies = keptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(root_.read(fs::relative(copies[0], root_.path()).string()), deep);
    EXPECT_EQ(count(r.err, "kept it aside as " + copies[0]), 1u) << r.err;
    EXPECT_NE(r.err.find("(past the reader's limit of 512 levels)"), std::string::npos) << r.err;
    auto now = PlistFile::read(settingsPath());
    ASSERT_TRUE(now.ok()) << now.reason();
    EXPECT_EQ(*now, c.after);
  }
}

// No script input makes the program read without end or echo a huge line:
// each is refused quickly, with a short message.
TEST_F(ReplaceFile, ScriptsAreReadWithinBoundsAndQuotedCut) {
  test::TempDir work;
  {
    std::ofstream big(work.file("big.vlscript"), std::ios::binary);
    big << "open OffsetPrefs\nset LSArtworkSize " << std::string(20 << 20, '9') << "\n";
    std::ofstream wide(work.file("wide.vlscript"), std::ios::binary);
    wide << "open OffsetPrefs\n# " << std::string(100 << 10, 'x') << "\n";
    std::ofstream longer(work.file("long.vlscript"), std::ios::binary);
    longer << "open Offset" << std::string(1000, 'P') << "\n";
  }
  const std::string quoted = "open Offset" + std::string(189, 'P') + "... (cut at 200 characters)";
  const struct {
    const char* name;
    std::vector<std::string> args;  // run by the shell when the first is "sh"
    int status;
    std::vector<std::string> said;
  } cases[] = {
      {"a device", {"run", "/dev/zero"}, 2, {"cannot read script /dev/zero: it is a device node, not a regular file"}},
      {"a device as standard input",
       {"sh", "-c", "exec \"$0\" --root \"$1\" run - < /dev/zero", VL_APP_PATH, root_.path()},
       2,
       {"cannot read the script on standard input: not a regular file, pipe or terminal"}},
      {"a 20 MB line", {"run", work.file("big.vlscript")}, 2, {"larger than 16 MiB"}},
      {"a line past 64 KiB", {"run", work.file("wide.vlscript")}, 1, {":2: a line longer than 64 KiB"}},
      {"a long line that fails",
       {"run", work.file("long.vlscript")},
       1,
       {"error: no page \"Offset" + std::string(194, 'P') + "... (cut at 200 characters)\". Pages: ",
        "step failed: " + quoted + "\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    std::string program = VL_APP_PATH;
    if (args[0] == "sh") {
      program = "/bin/sh";
      args.erase(args.begin());
    } else {
      args.insert(args.begin(), {"--root", root_.path()});
    }
    test::Program run(args, {}, {}, program);
    auto r = run.finishWithin(30);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& part : c.said) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 1000u) << r.err.substr(0, 300);
  }
}

}  // namespace
}  // namespace vl
