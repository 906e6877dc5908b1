// Links an attacker placed beside the settings file, permission bits, and
// paths: nothing the pane reads decides where it writes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "base/DMVLPSListController.h"
#include "host/foundation/FileOps.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/ResourceList.h"
#include "tests/support/PaneTest.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Every path under `dir`, relative to it, as lstat sees it.
std::set<std::string> everything(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(e.path(), dir).string());
  return names;
}

class AttackerLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlistFile::write(path_, {{"old", Value(1)}}).ok());
    victim_ = outside_.file("victim");
    outside_.write("victim", "the victim's own bytes");
    ASSERT_EQ(chmod(victim_.c_str(), 0600), 0);
  }
  void TearDown() override {
    FileOps::install(nullptr);
    PlistFile::setFailureObserver(nullptr);
  }
  void expectVictimUntouched() {
    EXPECT_EQ(outside_.read("victim"), "the victim's own bytes");
    EXPECT_EQ(modeOf(victim_), 0600u);
    EXPECT_EQ(everything(outside_.path()), std::set<std::string>{"victim"});
  }
  Status update() {
    return PlistFile::update(path_, [](Dictionary& d) { d["new"] = Value(2); });
  }

  test::TempDir dir_, outside_;
  std::string path_ = dir_.file("s.plist");
  std::string victim_;
};

// A link at the temporary file's name, to a file or to nothing: the write
// removes the link and creates its own file exclusively.
TEST_F(AttackerLinks, TemporaryFileLinkIsNotFollowed) {
  for (std::string target : {victim_, outside_.file("made-by-link")}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(symlink(target.c_str(), dir_.file(".s.plist.tmp").c_str()), 0);
    auto r = update();
    EXPECT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(PlistFile::read(path_).value(), (Dictionary{{"old", Value(1)}, {"new", Value(2)}}));
    EXPECT_FALSE(fs::is_symlink(path_));
    expectVictimUntouched();
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.file(".s.plist.tmp"))));
  }
}

// The link put back between the removal and the creation (a racing attacker):
// the exclusive creation refuses it, and the write fails without following it.
class RelinkingOps : public FileOps {
 public:
  RelinkingOps(std::string temp, std::string target) : temp_(std::move(temp)), target_(std::move(target)) {}
  int unlinkat(int dir, const char* name, int flags) override {
    int r = FileOps::unlinkat(dir, name, flags);
    if (temp_ == name) ::symlinkat(target_.c_str(), dir, name);
    return r;
  }

 private:
  std::string temp_, target_;
};

TEST_F(AttackerLinks, ALinkPutBackInARaceIsRefused) {
  for (std::string target : {victim_, outside_.file("made-by-link")}) {
    SCOPED_TRACE(target);
    RelinkingOps ops(".s.plist.tmp", target);
    FileOps::install(&ops);
    auto r = update();
    FileOps::install(nullptr);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.reason(), "create temporary file: File exists");
    EXPECT_EQ(PlistFile::read(path_).value(), (Dictionary{{"old", Value(1)}}));
    expectVictimUntouched();
    fs::remove(dir_.file(".s.plist.tmp"));
  }
}

// A link at the lock's name would have the lock file created (or opened for
// writing) wherever it points. It is refused, and the refusal is reported.
TEST_F(AttackerLinks, LockFileLinkIsNotFollowed) {
  for (std::string target : {victim_, outside_.file("made-by-link")}) {
    SCOPED_TRACE(target);
    fs::remove(dir_.file("s.plist.lock"));
    ASSERT_EQ(symlink(target.c_str(), dir_.file("s.plist.lock").c_str()), 0);
    std::vector<Failure> seen;
    PlistFile::setFailureObserver([&](const Failure& r) { seen.push_back(r); });
    auto r = update();
    auto w = PlistFile::write(path_, {{"other", Value(3)}});
    PlistFile::setFailureObserver(nullptr);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(r.reason(), "lock: Too many levels of symbolic links");
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(PlistFile::read(path_).value(), (Dictionary{{"old", Value(1)}}));
    expectVictimUntouched();
  }
}

// The settings file itself replaced by a link to a private file that is no
// property list: the update replaces the link, and the copy it keeps aside
// shows the private bytes to nobody who could not read them before.
TEST_F(AttackerLinks, SettingsFileLinkedToAPrivateFile) {
  fs::remove(path_);
  ASSERT_EQ(symlink(victim_.c_str(), path_.c_str()), 0);
  auto r = update();
  EXPECT_TRUE(r.ok()) << r.reason();
  EXPECT_FALSE(fs::is_symlink(path_));
  EXPECT_EQ(PlistFile::read(path_).value(), (Dictionary{{"new", Value(2)}}));
  expectVictimUntouched();
  for (const std::string& name : everything(dir_.path())) {
    std::string p = dir_.file(name);
    if (!fs::is_regular_file(fs::symlink_status(p))) continue;
    if (dir_.read(name) == "the victim's own bytes") {
      EXPECT_EQ(modeOf(p), 0600u) << name;
    }
  }
}

// Permission bits survive every write, and the copy of an unreadable file
// keeps the bits of the file it copies.
TEST(SettingsFilePermissions, BitsAreKeptByWritesAndByTheCopyKeptAside) {
  for (mode_t mode : {0600u, 0640u, 0644u, 0400u, 0664u}) {
    SCOPED_TRACE(mode);
    test::TempDir dir;
    std::string path = dir.file("s.plist");
    ASSERT_TRUE(PlistFile::write(path, {{"a", Value(1)}}).ok());
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(PlistFile::update(path, [](Dictionary& d) { d["b"] = Value(2); }).ok());
    EXPECT_EQ(modeOf(path), mode);

    dir.write("s.plist", "not a property list");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(PlistFile::update(path, [](Dictionary& d) { d["c"] = Value(3); }).ok());
    EXPECT_EQ(modeOf(path), mode);
    int copies = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().filename().string().find(".unreadable-") == std::string::npos) continue;
      ++copies;
      EXPECT_EQ(dir.read(e.path().filename().string()), "not a property list");
      EXPECT_EQ(modeOf(e.path().string()), mode);
    }
    EXPECT_EQ(copies, 1);
  }
}

// A file too large to read is still kept aside before an update replaces it.
TEST(SettingsFilePermissions, ATooLargeFileIsKeptAsideWhole) {
  test::TempDir dir;
  std::string path = dir.file("s.plist");
  std::string big(17 * 1024 * 1024, 'x');
  dir.write("s.plist", big);
  ASSERT_TRUE(PlistFile::update(path, [](Dictionary& d) { d["c"] = Value(3); }).ok());
  EXPECT_EQ(PlistFile::read(path).value(), (Dictionary{{"c", Value(3)}}));
  bool kept = false;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().find(".unreadable-") != std::string::npos)
      kept = fs::file_size(e.path()) == big.size();
  EXPECT_TRUE(kept);
}

// What rows say (their "defaults" domain, "key", notification name) never
// takes a write outside the settings file of a plain domain name.
class RowPaths : public test::PaneTest {};

TEST_F(RowPaths, NothingARowSaysLeadsAWriteElsewhere) {
  struct Case {
    const char* name;
    Dictionary props;
  } cases[] = {
      {"domain climbing out", {{"defaults", Value("../../etc/x")}}},
      {"domain climbing out of the root", {{"defaults", Value("../../../../../../../tmp/vl-escape")}}},
      {"domain is a parent", {{"defaults", Value("..")}}},
      {"domain is the folder", {{"defaults", Value(".")}}},
      {"domain with a folder", {{"defaults", Value("a/b")}}},
      {"absolute domain", {{"defaults", Value("/tmp/vl-escape")}}},
      {"empty domain", {{"defaults", Value("")}}},
      {"domain not a string", {{"defaults", Value(Array{Value("x")})}}},
      {"key with a path", {{"defaults", Value("com.mirthwick.velumine")}, {"key", Value("../../../x")}}},
      {"notification with a path",
       {{"defaults", Value("com.mirthwick.velumine")}, {"PostNotification", Value("../../../../x")}}},
  };
  DMVLPSListController page;
  const std::set<std::string> before = everything(root_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dictionary item{{"key", Value("k")}};
    for (const auto& [k, v] : c.props) item[k] = v;
    auto row = ResourceList::rowFromItem(item, &page);
    page.setPreferenceValue(Value(1), *row);
    page.readPreferenceValue(*row);
    for (const std::string& name : everything(root_.path())) {
      if (before.count(name)) continue;
      // The one settings file of the pane's own domain, and its lock, may appear; so may the
      // root's count of notifications posted, and its lock.
      EXPECT_TRUE(name == "User/Library/Preferences/com.mirthwick.velumine.plist" ||
                  name == "User/Library/Preferences/com.mirthwick.velumine.plist.lock" ||
                  name == "private/var/run/notifications/sequence" ||
                  name == "private/var/run/notifications/sequence.lock")
          << name;
    }
  }
  EXPECT_FALSE(fs::exists("/tmp/vl-escape.plist"));
  EXPECT_FALSE(fs::exists("/etc/x.plist"));
  EXPECT_EQ(PlistFile::read(settingsPath()).value(),
            (Dictionary{{"../../../x", Value(1)}, {"k", Value(1)}}));
}

}  // namespace
}  // namespace vl
