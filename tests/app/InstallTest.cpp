// `cmake --install` into a prefix, or the Debian package unpacked into a tree,
// gives a program that runs from there alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

// Runs `command` (a shell's) with the build folder covered by an empty one for
// it alone (a mount namespace of its own), as if it had been removed; none
// where that cannot be done here.
std::optional<test::ProgramResult> runWithoutTheBuild(const std::string& command) {
  const std::string hide = "mount -t tmpfs none '" + std::string(VL_BUILD_DIR) + "' && ";
  auto hidden = test::runProgram({"-m", "sh", "-c", hide + "ls -A '" + VL_BUILD_DIR + "'"}, {}, {}, "/usr/bin/unshare");
  if (hidden.status != 0 || !hidden.out.empty()) return std::nullopt;
  return test::runProgram({"-m", "sh", "-c", hide + command}, {}, {}, "/usr/bin/unshare");
}

TEST(Install, TheInstalledProgramRunsWithTheBuildFolderHidden) {
  test::TempDir prefix, root;
  auto installed = test::runProgram({"--install", VL_BUILD_DIR, "--prefix", prefix.path()}, {}, {}, VL_CMAKE_COMMAND);
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  for (const char* file : {"bin/velumine-prefs", "share/velumine/VeluminePrefs.bundle/VeluminePrefs",
                           "share/velumine/VeluminePrefs.bundle/OffsetPrefs.plist",
                           "share/velumine/entry/VeluminePrefs.plist", "share/man/man1/velumine-prefs.1",
                           "share/bash-completion/completions/velumine-prefs",
                           "share/doc/velumine-prefs/examples/lockscreen.vlscript"})
    EXPECT_TRUE(std::filesystem::exists(prefix.file(file))) << file;

  auto shown = runWithoutTheBuild("exec '" + prefix.file("bin/velumine-prefs") + "' --root '" + root.path() +
                                  "' show OffsetPrefs");
  if (!shown) GTEST_SKIP() << "cannot hide the build folder here";
  EXPECT_EQ(shown->status, 0) << shown->err;
  EXPECT_NE(shown->out.find("LSArtworkSize"), std::string::npos) << shown->out;
  EXPECT_TRUE(std::filesystem::exists(root.file("Library/PreferenceBundles/VeluminePrefs.bundle/VeluminePrefs")));
}

// The package CPack builds, unpacked as dpkg would unpack it into /: the
// program runs from the tree on a fresh device root, shows a page and runs the
// sample script it carries.
TEST(Install, TheDebianPackageRunsFromItsOwnTree) {
  for (const char* tool : {VL_CPACK_COMMAND, "/usr/bin/dpkg-deb", "/usr/bin/dpkg-shlibdeps"})
    if (!std::filesystem::exists(tool))
      GTEST_SKIP() << tool << " is missing: the package cannot be built here (dpkg-dev has dpkg-shlibdeps)";
  test::TempDir work;
  auto packed = test::runProgram({"-G", "DEB", "--config", VL_BUILD_DIR "/CPackConfig.cmake", "-B", work.path()}, {},
                                 {}, VL_CPACK_COMMAND);
  ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
  std::string deb;
  for (const auto& entry : std::filesystem::directory_iterator(work.path()))
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  ASSERT_EQ(std::filesystem::path(deb).filename().string().rfind("velumine-prefs_", 0), 0u) << packed.out;
  auto depends = test::runProgram({"-f", deb, "Depends"}, {}, {}, "/usr/bin/dpkg-deb");
  EXPECT_NE(depends.out.find("libcairo2"), std::string::npos) << "dependencies read from the libraries: " << depends.out;

  const std::string tree = work.file("tree");
  auto unpacked = test::runProgram({"-x", deb, tree}, {}, {}, "/usr/bin/dpkg-deb");
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  const std::string sample = tree + "/usr/share/doc/velumine-prefs/examples/lockscreen.vlscript";
  for (const std::string& file : {sample, tree + "/usr/share/man/man1/velumine-prefs.1",
                                  tree + "/usr/share/bash-completion/completions/velumine-prefs"})
    EXPECT_TRUE(std::filesystem::exists(file)) << file;

  std::ifstream man(tree + "/usr/share/man/man1/velumine-prefs.1");
  const std::string manual{std::istreambuf_iterator<char>(man), {}};
  EXPECT_NE(manual.find("lockscreen.vlscript) are installed in PREFIX/share/doc/velumine\\-prefs/examples"),
            std::string::npos)
      << "the manual names the sample scripts where they are";

  const std::string program = "'" + tree + "/usr/bin/velumine-prefs' --root '" + work.file("device") + "' ";
  auto ran = runWithoutTheBuild(program + "show OffsetPrefs && " + program + "run '" + sample + "'");
  if (!ran) GTEST_SKIP() << "cannot hide the build folder here";
  EXPECT_EQ(ran->status, 0) << ran->err;
  EXPECT_NE(ran->out.find("LSArtworkSize"), std::string::npos) << ran->out;
  EXPECT_NE(ran->out.find("More lock screen settings"), std::string::npos) << "the sample script's show: " << ran->out;
}

}  // namespace
}  // namespace vl
