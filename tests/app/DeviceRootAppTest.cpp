// The device root belongs to its user: the program installs the bundle once,
// keeps the user's edits and removals, and says what init changed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/CopiedBuild.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr double kDeadline = 120;
const std::string kList = "Library/PreferenceBundles/VeluminePrefs.bundle/OffsetPrefs.plist";
const std::string kThemes = "Library/Application Support/Velumine/Themes";

class DeviceRootApp : public ::testing::Test {
 protected:
  test::ProgramResult vp(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {"--root", device_});
    return test::Program(args, input, {}, program_).finishWithin(kDeadline);
  }
  std::string file(const std::string& devicePath) const { return device_ + "/" + devicePath; }
  std::string read(const std::string& devicePath) const {
    std::ifstream in(file(devicePath), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write(const std::string& devicePath, const std::string& bytes) const {
    std::ofstream(file(devicePath), std::ios::binary) << bytes;
  }
  // Renames the "Custom position" row in the root's copy of the offsets list.
  void editTheList() const {
    std::string list = read(kList);
    auto at = list.find("Custom position");
    ASSERT_NE(at, std::string::npos);
    write(kList, list.replace(at, 15, "Where I want it"));
  }

  test::TempDir scratch_;
  std::string device_ = scratch_.file("device");
  std::string program_ = VL_APP_PATH;
};

TEST_F(DeviceRootApp, AnEditToAResourceListSurvivesCommandsUntilReset) {
  ASSERT_EQ(vp({"init"}).status, 0);
  editTheList();
  const std::string edited = read(kList);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"show", "OffsetPrefs"}, {"set", "OffsetPrefs", "LSCustomOffsets", "on"}}) {
    SCOPED_TRACE(command[0]);
    test::ProgramResult r = vp(command);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Where I want it"));
    EXPECT_EQ(read(kList), edited);
  }
  test::ProgramResult script = vp({"run", "-"}, "open OffsetPrefs\nshow\n");
  ASSERT_EQ(script.status, 0) << script.err;
  EXPECT_THAT(script.out, HasSubstr("Where I want it"));

  test::ProgramResult init = vp({"init"});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_THAT(init.out, HasSubstr("Device root is up to date"));
  EXPECT_THAT(init.out, HasSubstr("kept your changes to /" + kList));
  EXPECT_EQ(read(kList), edited);

  test::ProgramResult reset = vp({"init", "--reset"});
  ASSERT_EQ(reset.status, 0) << reset.err;
  EXPECT_THAT(reset.out, HasSubstr("installed /" + kList));
  EXPECT_THAT(vp({"show", "OffsetPrefs"}).out, HasSubstr("Custom position"));
  EXPECT_THAT(vp({"init"}).out, HasSubstr("Device root is up to date"));
}

TEST_F(DeviceRootApp, ARemovedThemesFolderStaysRemovedUntilReset) {
  ASSERT_EQ(vp({"init"}).status, 0);
  fs::remove_all(file(kThemes));
  test::ProgramResult r = vp({"show"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("choices: (none)"));
  EXPECT_THAT(r.out, Not(HasSubstr("Midnight")));
  ASSERT_EQ(vp({"init"}).status, 0);
  EXPECT_FALSE(fs::exists(file(kThemes)));

  test::ProgramResult reset = vp({"init", "--reset"});
  ASSERT_EQ(reset.status, 0) << reset.err;
  EXPECT_THAT(reset.out, HasSubstr("added the demo themes"));
  EXPECT_THAT(vp({"show"}).out, HasSubstr("choices: Default, Midnight, Vinyl"));
}

// What the user put where a demo theme's folder goes (a file, a link out of
// the root) is kept and named; the other demo themes are restored.
TEST_F(DeviceRootApp, RestoringTheDemoThemesKeepsWhatStandsInTheirPlace) {
  ASSERT_EQ(vp({"init"}).status, 0);
  const std::string outside = scratch_.file("outside");
  fs::create_directory(outside);
  fs::remove_all(file(kThemes + "/Midnight/iPhone"));
  write(kThemes + "/Midnight/iPhone", "mine");
  fs::remove_all(file(kThemes + "/Vinyl"));
  fs::create_directory_symlink(outside, file(kThemes + "/Vinyl"));
  fs::remove_all(file(kThemes + "/Default/iPad"));
  for (const char* option : {"--reset", "--demo-themes"}) {
    SCOPED_TRACE(option);
    test::ProgramResult r = vp({"init", option});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("kept /" + kThemes + "/Midnight/iPhone: it is a file, not a folder"));
    EXPECT_THAT(r.out, HasSubstr("kept /" + kThemes + "/Vinyl: it is a link, not a folder"));
    EXPECT_EQ(read(kThemes + "/Midnight/iPhone"), "mine");
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_directory(file(kThemes + "/Default/iPad")));
  }
}

TEST_F(DeviceRootApp, InitSaysWhatItChanged) {
  test::ProgramResult first = vp({"init"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_THAT(first.out, HasSubstr("Prepared device root " + device_ + ":\n  created " + device_));
  EXPECT_THAT(first.out, HasSubstr("installed /Library/PreferenceBundles/VeluminePrefs.bundle/VeluminePrefs\n"));
  EXPECT_THAT(first.out, HasSubstr("installed /Library/PreferenceLoader/Preferences/VeluminePrefs.plist\n"));
  EXPECT_THAT(first.out, HasSubstr("added the demo themes"));
  EXPECT_EQ(vp({"init"}).out, "Device root is up to date: " + device_ + "\n");

  // A missing file is installed again, alone; the module is never the
  // user's: one that differs is replaced.
  fs::remove(file(kList));
  std::ofstream(file("Library/PreferenceBundles/VeluminePrefs.bundle/VeluminePrefs"), std::ios::app) << "x";
  test::ProgramResult again = vp({"init"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "Prepared device root " + device_ +
                           ":\n  installed /" + kList +
                           "\n  installed /Library/PreferenceBundles/VeluminePrefs.bundle/VeluminePrefs\n");
}

// The record knows the installed module by what it is (inode, size, times)
// and hashes it only when that changed: a module changed in place, its size
// kept, is still told apart and refused, and init puts it back. A record as
// earlier versions wrote it (the build alone) is read and completed.
TEST_F(DeviceRootApp, AModuleChangedInPlaceIsToldApartFromTheOneRecorded) {
  const std::string module = "Library/PreferenceBundles/VeluminePrefs.bundle/VeluminePrefs";
  const std::string record = ".velumine-prefs.installed";
  ASSERT_EQ(vp({"init"}).status, 0);
  const std::string full = read(record);
  write(record, full.substr(0, full.find('\n') + 1));
  test::ProgramResult first = vp({"get", "VeluminePrefs", "LSEnabled"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_THAT(read(record), HasSubstr("\ninstalled "));

  std::string bytes = read(module);
  const std::size_t at = bytes.size() / 2;
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
  {
    std::fstream f(file(module), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.put(bytes[at]);
  }
  test::ProgramResult changed = vp({"get", "VeluminePrefs", "LSEnabled"});
  EXPECT_EQ(changed.status, 1);
  EXPECT_THAT(changed.err, HasSubstr("is not the module this build installed"));
  test::ProgramResult init = vp({"init"});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_THAT(init.out, HasSubstr("installed /" + module));
  test::ProgramResult again = vp({"get", "VeluminePrefs", "LSEnabled"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "on\n");
}

// A new build replaces what the last one installed, the user's edits with it.
TEST_F(DeviceRootApp, ANewBuildIsInstalledOverEdits) {
  test::CopiedBuild build;
  program_ = build.program();
  ASSERT_EQ(vp({"init"}).status, 0);
  editTheList();
  build.makeNewBuild(1);
  test::ProgramResult r = vp({"show", "OffsetPrefs"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Custom position"));
}

// A resource list the user spoiled in the root is kept, and a command that asks
// for its page is told which file to mend: a failure (1), not an unknown page (2).
TEST_F(DeviceRootApp, ASpoiledResourceListIsNamedNotTakenForAnUnknownPage) {
  ASSERT_EQ(vp({"init"}).status, 0);
  for (const char* spoiled : {"garbage", "<plist><array/></plist>"}) {
    SCOPED_TRACE(spoiled);
    write(kList, spoiled);
    test::ProgramResult r = vp({"show", "OffsetPrefs"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("cannot read its resource list " + file(kList)));
    EXPECT_THAT(r.err, HasSubstr("init --reset"));
    EXPECT_EQ(read(kList), spoiled);
  }
  EXPECT_EQ(vp({"show", "NoSuchPage"}).status, 2);
  // The entry list that names the pane, spoiled, says how to get it back too.
  write("Library/PreferenceLoader/Preferences/VeluminePrefs.plist", "garbage");
  test::ProgramResult r = vp({"show"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("no entry list for the pane in " + file("Library/PreferenceLoader/Preferences") +
                               " (velumine-prefs init --reset installs it again)"));
}

// An install killed midway (Ctrl-C during the first command on a new root)
// leaves its copies, a module's among them; the next process to prepare the
// root removes them, and nothing else that merely looks alike.
TEST_F(DeviceRootApp, CopiesLeftByAKilledInstallAreRemovedByTheNext) {
  ASSERT_EQ(vp({"init"}).status, 0);
  const std::string bundle = "Library/PreferenceBundles/VeluminePrefs.bundle/";
  const std::vector<std::string> left = {
      bundle + ".VeluminePrefs.4242.3.installing", bundle + ".heart.png.4242.7.installing",
      "Library/PreferenceLoader/Preferences/.VeluminePrefs.plist.17.0.installing", ".velumine-prefs.installed.9.1.installing"};
  const std::vector<std::string> alike = {bundle + ".notes.installing", bundle + "keep.1.2.installing",
                                          bundle + ".x.1.two.installing", ".installing"};
  for (const auto& name : left) write(name, "partial");
  for (const auto& name : alike) write(name, "mine");
  for (const char* command : {"show", "init"}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(vp({command}).status, 0);
    for (const auto& name : left) EXPECT_FALSE(fs::exists(file(name))) << name;
    for (const auto& name : alike) EXPECT_EQ(read(name), "mine") << name;
    for (const auto& name : left) write(name, "partial");
  }
}

TEST_F(DeviceRootApp, BadRootsAndBundlesFailWithThePathAndNothingHalfInstalled) {
  test::CopiedBuild build;
  program_ = build.program();
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::string message;
  } cases[] = {
      {"a root that is a file", [&] { std::ofstream(device_) << "not a folder"; }, device_ + " is not a folder"},
      {"a root inside a file",
       [&] {
         std::ofstream(scratch_.file("file")) << "";
         device_ = scratch_.file("file/device");
       },
       "cannot create " + scratch_.file("file/device") + ": Not a directory"},
      {"a FIFO in the build's bundle",
       [&] {
         fs::rename(build.bundleFile("OffsetPrefs.plist"), build.bundleFile("OffsetPrefs.plist.kept"));
         ASSERT_EQ(mkfifo(build.bundleFile("OffsetPrefs.plist").c_str(), 0644), 0);
       },
       "refusing " + build.bundleFile("OffsetPrefs.plist") + ": it is a FIFO, not a regular file"},
      {"a folder in the build's bundle",
       [&] {
         fs::remove(build.bundleFile("OffsetPrefs.plist"));
         fs::create_directory(build.bundleFile("OffsetPrefs.plist"));
       },
       "refusing " + build.bundleFile("OffsetPrefs.plist") + ": it is a folder, not a regular file"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_ = scratch_.file("device");
    c.spoil();
    test::ProgramResult r = vp({"show"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    // Nothing half-installed: no bundle file, no record, no temporary file.
    std::error_code ignored;
    if (fs::is_directory(device_, ignored)) {
      for (const auto& e : fs::recursive_directory_iterator(device_))
        EXPECT_FALSE(e.is_regular_file() && e.path().filename() != ".velumine-prefs.lock") << e.path();
    }
    fs::remove_all(scratch_.file("device"));
    fs::remove_all(scratch_.file("file"));
  }
}

}  // namespace
}  // namespace vl
