// `cmake --install` into a prefix gives a program that runs from there alone.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

TEST(Install, TheInstalledProgramRunsWithTheBuildFolderHidden) {
  test::TempDir prefix, root;
  auto installed = test::runProgram({"--install", VL_BUILD_DIR, "--prefix", prefix.path()}, {}, {}, VL_CMAKE_COMMAND);
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  for (const char* file : {"bin/velumine-prefs", "share/velumine/VeluminePrefs.bundle/VeluminePrefs",
                           "share/velumine/VeluminePrefs.bundle/OffsetPrefs.plist",
                           "share/velumine/entry/VeluminePrefs.plist", "share/man/man1/velumine-prefs.1",
                           "share/bash-completion/completions/velumine-prefs"})
    EXPECT_TRUE(std::filesystem::exists(prefix.file(file))) << file;

  // The build folder is covered by an empty one for the program alone (a
  // mount namespace of its own), as if it had been removed.
  const std::string hide = "mount -t tmpfs none '" + std::string(VL_BUILD_DIR) + "' && ";
  auto hidden = test::runProgram({"-m", "sh", "-c", hide + "ls -A '" + VL_BUILD_DIR + "'"}, {}, {}, "/usr/bin/unshare");
  if (hidden.status != 0 || !hidden.out.empty()) GTEST_SKIP() << "cannot hide the build folder here: " << hidden.err;
  auto shown = test::runProgram(
      {"-m", "sh", "-c", hide + "exec '" + prefix.file("bin/velumine-prefs") + "' --root '" + root.path() +
                             "' show OffsetPrefs"},
      {}, {}, "/usr/bin/unshare");
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("LSArtworkSize"), std::string::npos) << shown.out;
  EXPECT_TRUE(std::filesystem::exists(root.file("Library/PreferenceBundles/VeluminePrefs.bundle/VeluminePrefs")));
}

}  // namespace
}  // namespace vl
