// Faults at the file layer, made through the FileOps seam (tests run as root,
// so permission bits alone would not stop a write). For every fault: the old
// file stays whole with its permission bits, no temporary file is left, the
// pane carries on, and the host program names the file and the reason.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/DMVLPSListController.h"
#include "host/foundation/FileOps.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/ResourceList.h"
#include "tests/support/FaultyOps.h"
#include "tests/support/Figures.h"
#include "tests/support/PaneTest.h"
#include "tests/support/RunProgram.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDomain = "com.mirthwick.velumine";
constexpr const char* kFileName = "com.mirthwick.velumine.plist";

struct FaultCase {
  const char* name;
  const char* faults;  // FaultyOps text
  const char* reason;  // the reported reason; empty when the write succeeds
  bool saved = false;  // the new file is in place all the same
};

// One row per way the file layer can fail under a write.
const FaultCase kFaults[] = {
    {"no space at the first write", "write:ENOSPC", "write: No space left on device"},
    {"no space after part of the file", "write:short,write:ENOSPC:4", "write: No space left on device"},
    {"disk quota exceeded", "write:EDQUOT", "write: Disk quota exceeded"},
    {"short writes", "write:short", ""},
    {"interrupted write", "write:EINTR", ""},
    {"interrupted read", "read:EINTR", ""},
    {"interrupted lock", "flock:EINTR", ""},
    {"permission denied in the folder", "folder:EACCES:1+", "create temporary file: Permission denied"},
    {"read-only folder", "folder:EROFS:1+", "create temporary file: Read-only file system"},
    {"too many open files", "open-create:EMFILE", "create temporary file: Too many open files"},
    {"permission bits cannot be set", "fchmod:EPERM", "chmod: Operation not permitted"},
    {"flush fails", "fsync:EIO", "flush: Input/output error"},
    {"close fails", "close:EIO:2", "close: Input/output error"},  // the first close ends the read
    {"rename refused by a read-only folder", "rename:EROFS", "rename: Read-only file system"},
    {"rename across devices", "rename:EXDEV", "rename: Invalid cross-device link"},
    // The first flush is the file's; the folder's comes after the rename.
    {"folder flush fails after the rename", "fsync:EIO:2", "saved, but not flushed: Input/output error", true},
    {"reading the current file fails", "read:EIO", "read: Input/output error"},
    {"opening the current file is refused", "open-read:EACCES", "read: Permission denied"},
    {"the current file cannot be examined", "fstat:EIO", "read: Input/output error"},
    {"the current file's permission bits cannot be read", "stat:EIO", "stat: Input/output error"},
};

Dictionary oldSettings() {
  return {{"LSCustomOffsets", Value(true)}, {"LSArtworkSize", Value(250.0)}, {"kept", Value("#34aadc")}};
}

std::vector<std::string> strayFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string n = e.path().filename().string();
    if (n.find(".tmp") != std::string::npos || n.find(".unreadable") != std::string::npos) names.push_back(n);
  }
  return names;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class FileFaults : public test::PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    ASSERT_TRUE(PlistFile::write(settingsPath(), oldSettings()).ok());
    ASSERT_EQ(chmod(settingsPath().c_str(), 0640), 0);
  }
  void TearDown() override {
    FileOps::install(nullptr);
    PlistFile::setFailureObserver(nullptr);
    PaneTest::TearDown();
  }
  std::string folder() const { return root_.file("User/Library/Preferences"); }
  mode_t mode() const {
    struct stat st {};
    return ::stat(settingsPath().c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // Restores the file as SetUp left it.
  void reset() {
    fs::remove_all(settingsPath());
    ASSERT_TRUE(PlistFile::write(settingsPath(), oldSettings()).ok());
    ASSERT_EQ(chmod(settingsPath().c_str(), 0640), 0);
  }
};

TEST_F(FileFaults, TheFileLayerKeepsTheOldFileWholeAndReportsWhy) {
  int cases = 0;
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    reset();
    auto ops = test::FaultyOps::parse(c.faults);
    ASSERT_TRUE(ops) << c.faults;
    std::vector<Failure> seen;
    PlistFile::setFailureObserver([&](const Failure& r) { seen.push_back(r); });
    FileOps::install(&*ops);
    auto result = PlistFile::update(settingsPath(), [](Dictionary& d) { d["LSArtworkSize"] = Value(300.0); });
    FileOps::install(nullptr);
    PlistFile::setFailureObserver(nullptr);

    Dictionary expected = oldSettings();
    if (*c.reason == '\0' || c.saved) expected["LSArtworkSize"] = Value(300.0);
    if (*c.reason == '\0') {
      EXPECT_TRUE(result.ok()) << result.reason();
      EXPECT_TRUE(seen.empty());
    } else {
      EXPECT_FALSE(result.ok());
      EXPECT_EQ(result.reason(), c.reason);
      EXPECT_EQ(result.failure().path, settingsPath());
      EXPECT_EQ(seen.size(), 1u);
    }
    auto now = PlistFile::read(settingsPath());
    ASSERT_TRUE(now.ok()) << now.reason();
    EXPECT_EQ(now.value(), expected);
    EXPECT_EQ(mode(), 0640u);
    EXPECT_EQ(strayFiles(folder()), std::vector<std::string>{});
    ++cases;
  }
  test::figure("file faults: cases at the file layer", cases);
}

// The pane ignores a failed write, as the platform's store does: it posts the
// row's notification, reads the old value, and writes again once the fault is gone.
TEST_F(FileFaults, ThePaneCarriesOnThroughEveryFault) {
  Dictionary item{{"cell", Value("PSSliderCell")},
                  {"id", Value("LSArtworkSize")},
                  {"key", Value("LSArtworkSize")},
                  {"defaults", Value(kDomain)},
                  {"default", Value(280.0)},
                  {"PostNotification", Value("com.mirthwick.velumine/ReloadPrefs")}};
  DMVLPSListController page;
  auto row = ResourceList::rowFromItem(item, &page);
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    reset();
    NotifyCenter::darwin().clearPostedNames();
    auto ops = test::FaultyOps::parse(c.faults);
    ASSERT_TRUE(ops);
    ops->onlyPathsContaining(kFileName);
    FileOps::install(&*ops);
    page.setPreferenceValue(Value(300.0), *row);
    Value shown = page.readPreferenceValue(*row);
    FileOps::install(nullptr);

    EXPECT_EQ(NotifyCenter::darwin().postedNames(),
              std::vector<std::string>{"com.mirthwick.velumine/ReloadPrefs"});
    EXPECT_EQ(shown, *c.reason && !c.saved ? Value(250.0) : Value(300.0));
    EXPECT_EQ(strayFiles(folder()), std::vector<std::string>{});
    page.setPreferenceValue(Value(310.0), *row);
    Dictionary expected = oldSettings();
    expected["LSArtworkSize"] = Value(310.0);
    EXPECT_EQ(PlistFile::read(settingsPath()).value(), expected);
  }
}

// The host program, with the same faults installed in its own process, fails
// with status 1 and a message naming the settings file and the reason.
TEST_F(FileFaults, TheHostProgramNamesTheFileAndTheReason) {
  ASSERT_EQ(test::runProgram({"--root", root_.path(), "init"}).status, 0);
  int cases = 0;
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    reset();
    auto r = test::runProgram(
        {"--root", root_.path(), "set", "OffsetPrefs", "LSArtworkSize", "300"}, {},
        {"VL_FAULTS=" + std::string(c.faults), "VL_FAULTS_PATH=" + std::string(kFileName)}, VL_FAULTY_HOST_PATH);
    Dictionary expected = oldSettings();
    if (*c.reason == '\0' || c.saved) expected["LSArtworkSize"] = Value(300.0);
    if (*c.reason == '\0') {
      EXPECT_EQ(r.status, 0) << r.err;
    } else {
      EXPECT_EQ(r.status, 1) << r.err;
      const std::string said = c.saved ? settingsPath() + ": " : "could not save " + settingsPath() + ": ";
      EXPECT_NE(r.err.find("error: " + said + c.reason), std::string::npos) << r.err;
    }
    EXPECT_EQ(PlistFile::read(settingsPath()).value(), expected);
    EXPECT_EQ(mode(), 0640u);
    EXPECT_EQ(strayFiles(folder()), std::vector<std::string>{});
    ++cases;
  }
  test::figure("file faults: cases through the host program", cases);
}

// A settings file that is no dictionary is kept aside before a write replaces
// it; where no hard link can be made, its bytes are copied. When the copy
// fails too, the file is the user's only copy: the write fails and leaves it.
TEST_F(FileFaults, AnUnreadableFileIsNeverReplacedWithoutACopy) {
  ASSERT_EQ(test::runProgram({"--root", root_.path(), "init"}).status, 0);
  const std::string damaged = "not a property list";
  const struct {
    const char* name;
    const char* faults;
    const char* reason;  // empty: the copy is kept and the write succeeds
  } cases[] = {
      {"no hard links: the bytes are copied", "link:EPERM", ""},
      {"the copy's write fails", "link:EPERM,write:ENOSPC", "keep a copy: write: No space left on device"},
      {"the copy's flush fails", "link:EPERM,fsync:EIO", "keep a copy: flush: Input/output error"},
      {"the copy cannot be made", "link:EXDEV,open-create:EACCES",
       "keep a copy: create temporary file: Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& stray : strayFiles(folder())) fs::remove(folder() + "/" + stray);
    std::ofstream(settingsPath(), std::ios::trunc) << damaged;
    ASSERT_EQ(chmod(settingsPath().c_str(), 0640), 0);
    auto r = test::runProgram(
        {"--root", root_.path(), "set", "OffsetPrefs", "LSArtworkSize", "300"}, {},
        {"VL_FAULTS=" + std::string(c.faults), "VL_FAULTS_PATH=" + std::string(kFileName)}, VL_FAULTY_HOST_PATH);
    const std::vector<std::string> left = strayFiles(folder());
    if (*c.reason) {
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find("error: could not save " + settingsPath() + ": " + c.reason), std::string::npos) << r.err;
      EXPECT_EQ(slurp(settingsPath()), damaged);
      EXPECT_EQ(mode(), 0640u);
      EXPECT_EQ(left, std::vector<std::string>{});
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(PlistFile::readEntry(settingsPath(), "LSArtworkSize"), Value(300.0));
      ASSERT_EQ(left.size(), 1u);
      EXPECT_NE(left[0].find(".unreadable-"), std::string::npos) << left[0];
      EXPECT_EQ(slurp(folder() + "/" + left[0]), damaged);
      EXPECT_EQ(fs::hard_link_count(settingsPath()), 1u);  // a copy, not the same file
      struct stat st {};
      ASSERT_EQ(::stat((folder() + "/" + left[0]).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
  }
}

// The writers that take no lock, the device root's installer and pictures,
// meet the same faults: the program names the file being written and the
// reason, exits 1, and leaves no temporary file.
TEST_F(FileFaults, InstallsAndPicturesNameTheFileWrittenAndLeaveNoTemporary) {
  test::TempDir work;
  const std::string bundle = work.file("device/Library/PreferenceBundles/VeluminePrefs.bundle");
  const std::string shot = work.file("shots/shot.png");
  fs::create_directories(work.file("shots"));
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* faults;
    const char* only;     // the part of the path the faults apply to
    std::string written;  // the file the message names, and whose folder must hold no temporary
    std::string said;     // after "error: "
    bool placed;          // the file is there all the same
  } cases[] = {
      {"a bundle file's write", {"init"}, "write:ENOSPC", "VeluminePrefs.bundle", bundle,
       "cannot write " + bundle + "/", false},
      {"a bundle file's flush", {"init"}, "fsync:EIO", "VeluminePrefs.bundle", bundle,
       "cannot write " + bundle + "/", false},
      {"a picture's write", {"snapshot", "-o", shot}, "write:ENOSPC", "shot.png", shot,
       "could not write " + shot + ": No space left on device", false},
      {"a picture's rename", {"snapshot", "-o", shot}, "rename:EROFS", "shot.png", shot,
       "could not write " + shot + ": Read-only file system", false},
      {"a picture's folder flush after the rename", {"snapshot", "-o", shot}, "fsync:EIO:2", "shot.png", shot,
       shot + ": saved, but not flushed: Input/output error", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work.file("device"));
    fs::remove(shot);
    if (c.args[0] == "snapshot") {
      ASSERT_EQ(test::runProgram({"--root", work.file("device"), "init"}).status, 0);
    }
    std::vector<std::string> args{"--root", work.file("device")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = test::runProgram(args, {}, {"VL_FAULTS=" + std::string(c.faults), "VL_FAULTS_PATH=" + std::string(c.only)},
                              VL_FAULTY_HOST_PATH);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("error: " + c.said), std::string::npos) << r.err;
    const fs::path folder = fs::is_directory(c.written) ? fs::path(c.written) : fs::path(c.written).parent_path();
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_NE(e.path().filename().string().front(), '.') << "left " << e.path();
    EXPECT_EQ(fs::exists(c.written) && !fs::is_directory(c.written), c.placed);
  }
}

// A folder where the settings file should be: reads fall back to defaults,
// writes fail with the reason, and the folder is left as it was.
TEST_F(FileFaults, TargetReplacedByAFolder) {
  fs::remove(settingsPath());
  fs::create_directory(settingsPath());
  std::ofstream(settingsPath() + "/inside") << "x";
  DMVLPSListController page;
  auto row = ResourceList::rowFromItem({{"key", Value("k")}, {"defaults", Value(kDomain)}, {"default", Value(4)}},
                                       &page);
  EXPECT_EQ(page.readPreferenceValue(*row), Value(4));
  std::vector<Failure> seen;
  PlistFile::setFailureObserver([&](const Failure& r) { seen.push_back(r); });
  page.setPreferenceValue(Value(5), *row);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].reason, "write: Is a directory");
  EXPECT_TRUE(fs::is_directory(settingsPath()));
  EXPECT_TRUE(fs::exists(settingsPath() + "/inside"));
  EXPECT_EQ(strayFiles(folder()), std::vector<std::string>{});
}

}  // namespace
}  // namespace vl
