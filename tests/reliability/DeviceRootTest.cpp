// The device root as users and other processes find it: many processes
// starting at once on one root, and roots planted with links, FIFOs, device
// nodes and sockets. Every process is bounded by a deadline, so a hang fails
// the test instead of stopping it.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "tests/support/CopiedBuild.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

// The limit given to all the program runs in this file. A run that exceeds it comes back with
// `timedOut` set, which the tests report as a failure.
constexpr double kDeadline = 120;
// Both paths begin with a slash, so they are appended directly to a root that has none at its end.
const std::string kBundle = "/Library/PreferenceBundles/VeluminePrefs.bundle";
const std::string kEntry = "/Library/PreferenceLoader/Preferences/VeluminePrefs.plist";

// A file that can't be opened reads as an empty string, so a missing file fails a comparison with
// known contents without a check of its own.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Looks for ".installing" anywhere in a name, so it also finds temporary names that have something
// more after it. It doesn't go into subfolders.
std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".installing") != std::string::npos) found.push_back(e.path());
  return found;
}

// Eight processes (shows, a set, an init) started together on one root, as a
// user with `watch` in one terminal and commands in others would.
std::vector<test::ProgramResult> startTogether(const test::CopiedBuild& build, const std::string& root) {
  // Reading commands are mixed with one that writes a setting and one that only prepares the root,
  // so that preparation, loading and saving overlap.
  const std::vector<std::vector<std::string>> commands = {
      {"show"}, {"show", "OffsetPrefs", "--json"}, {"set", "OffsetPrefs", "LSCustomOffsets", "on"}, {"init"},
      {"show", "LockOtherPrefs"}, {"show"}, {"show", "MusicOtherPrefs"}, {"show", "OffsetPrefs"},
  };
  std::vector<std::unique_ptr<test::Program>> running;
  // All the processes are started in this loop before the next one waits for the first of them;
  // starting and waiting in one loop would run them one after another.
  for (const auto& command : commands) {
    std::vector<std::string> args{"--root", root};
    args.insert(args.end(), command.begin(), command.end());
    running.push_back(std::make_unique<test::Program>(args, "", std::vector<std::string>{}, build.program()));
  }
  std::vector<test::ProgramResult> results;
  // The results are in the order of the commands, not in the order in which the processes ended.
  for (auto& p : running) results.push_back(p->finishWithin(kDeadline));
  return results;
}

// Before preparation took a lock and temporary names of each process's own,
// eight processes on a new root failed in every one of 10 rounds (six or
// seven of the eight with "cannot install"), and a process crashed while
// loading a module another was writing in 4 of them: 5 rounds find both.
TEST(DeviceRootProcesses, ManyProcessesOnOneRootInstallOnceAndLoadAWholeModule) {
  test::CopiedBuild build;
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    test::TempDir scratch(test::TempDir::memoryBase());
    // The folder isn't created here: making it is part of what the eight processes compete for.
    const std::string root = scratch.file("device");
    // The second phase runs on the root that the first has left, now with a changed build. The
    // processes then have to replace an installed module that others may be loading, instead of
    // installing into an empty place.
    for (const char* phase : {"new root", "new build"}) {
      SCOPED_TRACE(std::string(phase) + ", round " + std::to_string(round));
      if (std::string(phase) == "new build") build.makeNewBuild(round);
      for (const test::ProgramResult& r : startTogether(build, root)) {
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 0) << r.err;
      }
      // Compared byte for byte with the build's own module, so one that is half written or left
      // over from the earlier build is found.
      EXPECT_EQ(readAll(root + kBundle + "/VeluminePrefs"), build.moduleBytes());
      EXPECT_EQ(readAll(root + kBundle + "/OffsetPrefs.plist"), readAll(build.bundleFile("OffsetPrefs.plist")));
      EXPECT_EQ(leftovers(root + kBundle), std::vector<std::string>{});
      // Stops at the first bad phase, since the rounds after it would only repeat the messages.
      if (HasFailure()) return;
    }
  }
}

// A root planted with things that lead out of it or block whoever reads them.
class HostileRoot : public ::testing::Test {
 public:  // the rows below plant through it
  HostileRoot() { resetOutside(); }
  // Outside the root: one private file, nothing else.
  void resetOutside() {
    // Starts from nothing, because a plant may have made folders here for the case before.
    fs::remove_all(outside_);
    fs::create_directories(outside_);
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before its permissions are set.
    std::ofstream(victim_) << "precious";
    fs::permissions(victim_, fs::perms::owner_read | fs::perms::owner_write);
    expectedOutside_ = {"victim"};
  }
  test::ProgramResult vp(std::vector<std::string> args) {
    // The root option goes in front of the command, so callers pass just the command and its
    // arguments.
    args.insert(args.begin(), {"--root", device_});
    return test::Program(args).finishWithin(kDeadline);
  }
  // Nothing outside the root was created, removed or changed.
  void expectOutsideUntouched() {
    // Contents, permissions and names are checked separately, because following a link could
    // overwrite the file, change its mode or create something new beside it.
    EXPECT_EQ(readAll(victim_), "precious");
    EXPECT_EQ(fs::status(victim_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(outside_)) names.push_back(e.path().filename());
    // A folder is listed in no particular order, so the names are sorted. `expectedOutside_` must
    // therefore be kept in sorted order by the plants that change it.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expectedOutside_);
  }
  void replaceWithFifo(const std::string& devicePath) {
    // The regular file has to go first, as mkfifo fails when the name is taken. Opening a FIFO for
    // reading waits for a writer, and here there is none: a program that opened it without looking
    // would hang until the deadline.
    fs::remove(device_ + devicePath);
    ASSERT_EQ(mkfifo((device_ + devicePath).c_str(), 0644), 0);
  }

  // The paths below are built from this member and from one another, and members are initialised
  // in the order of declaration, so that order must stay.
  test::TempDir scratch_;
  const std::string device_ = scratch_.file("device");
  const std::string outside_ = scratch_.file("outside");
  const std::string victim_ = outside_ + "/victim";
  std::vector<std::string> expectedOutside_{"victim"};
};

TEST_F(HostileRoot, PlantedThingsAreRefusedOrLeftAloneAndNothingOutsideChanges) {
  // Status 0 means that the plant was harmless and the program did its work; 1 means that it
  // refused, with a message naming the path and what was found there. In the messages, DEVICE
  // stands for the root, whose path isn't known when the table is written.
  struct Case {
    const char* name;
    bool prepared;  // the root was made by init before the plant
    std::function<void(HostileRoot&)> plant;
    int status;
    std::string message;  // in the error output
  } cases[] = {
      {"links at the old temporary names", false,
       [](HostileRoot& t) {
         // The root isn't prepared in this case, so the plant makes the folders that the links go
         // into.
         fs::create_directories(t.device_ + kBundle);
         fs::create_directories(fs::path(t.device_ + kEntry).parent_path());
         fs::create_symlink(t.victim_, t.device_ + kBundle + "/VeluminePrefs.installing");
         fs::create_symlink(t.victim_, t.device_ + kBundle + "/OffsetPrefs.plist.installing");
         fs::create_symlink(t.victim_, t.device_ + kEntry + ".installing");
       },
       0, ""},
      {"a link at the record of what was installed", true,
       [](HostileRoot& t) {
         fs::remove(t.device_ + "/.velumine-prefs.installed");
         fs::create_symlink(t.victim_, t.device_ + "/.velumine-prefs.installed");
       },
       0, ""},
      {"a link at the lock", false,
       [](HostileRoot& t) {
         fs::create_directories(t.device_);
         // The target doesn't exist. Creating the lock through the link would make it, and the
         // check of the names outside would then find "made-by-lock".
         fs::create_symlink(t.outside_ + "/made-by-lock", t.device_ + "/.velumine-prefs.lock");
       },
       1, "refusing " + std::string("DEVICE") + "/.velumine-prefs.lock: it is a link"},
      {"a linked bundle folder", false,
       [](HostileRoot& t) {
         fs::create_directories(t.device_ + "/Library/PreferenceBundles");
         fs::create_directories(t.outside_ + "/bundle");
         // The plant itself adds this folder outside, so it is expected. Its contents are listed
         // too, so a file installed through the link would be noticed.
         t.expectedOutside_ = {"bundle", "victim"};
         fs::create_directory_symlink(t.outside_ + "/bundle", t.device_ + kBundle);
       },
       1, "refusing DEVICE" + kBundle + ": it is a link, not a folder"},
      {"a linked entry-list folder", false,
       [](HostileRoot& t) {
         fs::create_directories(t.device_ + "/Library/PreferenceLoader");
         fs::create_directories(t.outside_ + "/entries");
         t.expectedOutside_ = {"entries", "victim"};
         fs::create_directory_symlink(t.outside_ + "/entries", t.device_ + "/Library/PreferenceLoader/Preferences");
       },
       1, "refusing DEVICE/Library/PreferenceLoader/Preferences: it is a link, not a folder"},
      {"a file where the entry-list folder goes", false,
       [](HostileRoot& t) {
         fs::create_directories(t.device_ + "/Library/PreferenceLoader");
         std::ofstream(t.device_ + "/Library/PreferenceLoader/Preferences") << "mine";
       },
       1, "refusing DEVICE/Library/PreferenceLoader/Preferences: it is a file, not a folder"},
      {"a FIFO as a resource list", true, [](HostileRoot& t) { t.replaceWithFifo(kBundle + "/OffsetPrefs.plist"); },
       1, "refusing DEVICE" + kBundle + "/OffsetPrefs.plist: it is a FIFO, not a regular file"},
      {"a FIFO as the module", true, [](HostileRoot& t) { t.replaceWithFifo(kBundle + "/VeluminePrefs"); }, 1,
       "refusing DEVICE" + kBundle + "/VeluminePrefs: it is a FIFO, not a regular file"},
      {"a FIFO as the entry list", true, [](HostileRoot& t) { t.replaceWithFifo(kEntry); }, 1,
       "refusing DEVICE" + kEntry + ": it is a FIFO, not a regular file"},
      {"a device node as a picture", true,
       [](HostileRoot& t) {
         const std::string node = t.device_ + kBundle + "/banner_iphone.png";
         fs::remove(node);
         // Making a device node needs privileges that a test run may not have. The skip leaves
         // only this function, so the loop below checks for it.
         if (mknod(node.c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) GTEST_SKIP() << "cannot make a device node";
       },
       1, "refusing DEVICE" + kBundle + "/banner_iphone.png: it is a device node"},
      {"a device node as the entry list", true,
       [](HostileRoot& t) {
         fs::remove(t.device_ + kEntry);
         if (mknod((t.device_ + kEntry).c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0)
           GTEST_SKIP() << "cannot make a device node";
       },
       1, "refusing DEVICE" + kEntry + ": it is a device node"},
  };
  for (Case& c : cases) {
    for (const char* command : {"show", "init"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + command);
      // Root and outside folder are made anew for each command as well as for each case, so that
      // "init" doesn't find what "show" has left.
      fs::remove_all(device_);
      resetOutside();
      if (c.prepared) {
        ASSERT_EQ(vp({"init"}).status, 0);
      }
      c.plant(*this);
      // Ends the whole test. The device node rows come last in the table, so the other rows have
      // been run by then.
      if (IsSkipped()) return;
      test::ProgramResult r = vp({command});
      EXPECT_FALSE(r.timedOut);
      EXPECT_EQ(r.status, c.status) << r.err;
      std::string message = c.message;
      // Rows without a message have an empty string here, which is found in any output, so for
      // them the status decides.
      if (auto at = message.find("DEVICE"); at != std::string::npos) message.replace(at, 6, device_);
      EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
      expectOutsideUntouched();
    }
  }
}

// Posting sends only to sockets really in the notifications folder and
// removes only sockets whose process is gone.
TEST_F(HostileRoot, PostingSendsOnlyToSocketsInTheFolderAndRemovesOnlyDeadOnes) {
  ASSERT_EQ(vp({"init"}).status, 0);
  const std::string folder = device_ + "/private/var/run/notifications";
  // A listener outside the root, and a link to it planted in the folder.
  int listener = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string outsideSocket = outside_ + "/listener.sock";
  // The path field of a socket address is short, and strcpy doesn't check it, so the length is
  // tested before the copy.
  ASSERT_LT(outsideSocket.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, outsideSocket.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Binding has created the socket's file, so it now belongs to what is expected outside.
  expectedOutside_ = {"listener.sock", "victim"};
  fs::create_symlink(outsideSocket, folder + "/planted.sock");
  // Together with the next line this plants two things that have the right ending but aren't
  // sockets: a link to a private file and a regular file.
  fs::create_symlink(victim_, folder + "/victim.sock");
  std::ofstream(folder + "/notes.sock") << "a user's file";
  // A dead socket: bound, then its process (here, its descriptor) gone.
  int dead = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un deadAddress{};
  deadAddress.sun_family = AF_UNIX;
  // Cut to the size of the field, so the copy can't overflow. If the path was too long, the
  // condition below sees it, doesn't bind, and leaves `madeDead` false.
  std::strcpy(deadAddress.sun_path, (folder + "/1.0.sock").substr(0, sizeof deadAddress.sun_path - 1).c_str());
  bool madeDead = (folder + "/1.0.sock").size() < sizeof deadAddress.sun_path &&
                  bind(dead, reinterpret_cast<sockaddr*>(&deadAddress), sizeof deadAddress) == 0;
  // Closing the descriptor doesn't remove the file, so the folder keeps a socket that nobody
  // listens on.
  close(dead);

  // Saving a setting is what makes the program post to the sockets in the folder.
  test::ProgramResult r = vp({"set", "OffsetPrefs", "LSCustomOffsets", "on"});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  char buf[256];
  // With MSG_DONTWAIT an empty queue gives an error at once, so the hoped-for result, no message,
  // doesn't block the test.
  EXPECT_LT(recv(listener, buf, sizeof buf, MSG_DONTWAIT), 0) << "a post reached a socket outside the root";
  close(listener);
  EXPECT_TRUE(fs::is_symlink(folder + "/planted.sock"));
  EXPECT_TRUE(fs::is_symlink(folder + "/victim.sock"));
  EXPECT_EQ(readAll(folder + "/notes.sock"), "a user's file");
  if (madeDead) {
    // symlink_status looks at the name itself, so the check concerns the entry in the folder. It
    // is left out where the dead socket couldn't be made.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/1.0.sock")));
  }
  expectOutsideUntouched();
}

TEST_F(HostileRoot, TheMachinesRootAndAnEmptyRootAreRefused) {
  // A program that took "/" as its root could create /User on the machine. Its existence is
  // compared before and after, since the machine may have one already.
  const bool hadUser = fs::exists("/User");
  // Four ways of writing it: empty, "/", "//", and a path that leads back to "/" only once it is
  // resolved, so comparing the text with "/" would not be enough.
  for (const std::string& root : {std::string(), std::string("/"), std::string("//"), std::string("/tmp/..")}) {
    SCOPED_TRACE("--root '" + root + "'");
    // Started without vp(), which would put the test's own root in front.
    test::ProgramResult r = test::Program({"--root", root, "show"}).finishWithin(kDeadline);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--root"), std::string::npos) << r.err;
  }
  EXPECT_EQ(fs::exists("/User"), hadUser);
}

}  // namespace
}  // namespace vl
