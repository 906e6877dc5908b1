/*
 * Drives the property list reader and writer against real files in a temporary folder: what a read
 * reports, what a write leaves on disk, and what survives failures, parallel writers and kills.
 * Most tests follow one path: put known bytes in place, change the file through update or
 * setEntry, then read it back and list leftover files. Failures are produced by a FileOps subclass
 * installed for the length of one call. That installation and the failure observer are
 * process-wide and point at locals of the test, so both are cleared before those locals go out of
 * scope and before the checks read the file again.
 */
#include "host/foundation/PlistFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>

#include "host/foundation/Clock.h"
#include "host/foundation/FileOps.h"
#include "host/ui/HostEnvironment.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

// Matches the two markers anywhere in a name, so an empty result means both that no temporary file
// was left and that no file was put aside as unreadable. Names come back in directory order, which
// is unspecified; a caller expecting more than one must sort them.
std::vector<std::string> strayFiles(const test::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    std::string n = e.path().filename().string();
    if (n.find(".tmp") != std::string::npos || n.find(".unreadable") != std::string::npos) names.push_back(n);
  }
  return names;
}

TEST(PlistFile, AbsentUnreadableAndWellFormedFiles) {
  test::TempDir dir;
  // Gives the failure text for one file and checks on the way that the failure carries the full
  // path. If the read wrongly succeeds it returns an empty string, which matches none of the
  // expected texts, so the comparison fails too instead of asking a good result for its reason.
  auto reason = [&](const char* name) {
    auto r = PlistFile::read(dir.file(name));
    EXPECT_FALSE(r.ok()) << name;
    if (r.ok()) return std::string();
    EXPECT_EQ(r.failure().path, dir.file(name));
    return r.reason();
  };
  EXPECT_EQ(reason("none.plist"), "No such file or directory");
  dir.write("bad.plist", "{ not a plist");
  EXPECT_EQ(reason("bad.plist"), "not a property list: line 1: element expected");
  dir.write("array.plist", "<plist><array><integer>1</integer></array></plist>");
  EXPECT_EQ(reason("array.plist"), "top level is not a dictionary");
  fs::create_directory(dir.file("folder.plist"));
  EXPECT_EQ(reason("folder.plist"), "it is a folder, not a regular file");
  // A plain blocking open of a FIFO for reading waits until some process opens the writing end.
  // Nobody does here, so the reader has to find out the file's kind without such a wait.
  ASSERT_EQ(mkfifo(dir.file("pipe.plist").c_str(), 0644), 0);
  EXPECT_EQ(reason("pipe.plist"), "it is a FIFO, not a regular file");  // no hang

  ASSERT_TRUE(PlistFile::write(dir.file("ok.plist"), {{"k", Value(1)}}).ok());
  auto r = PlistFile::read(dir.file("ok.plist"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().at("k"), Value(1));
}

TEST(PlistFile, WriteKeepsPermissionBitsAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  std::string path = dir.file("s.plist");
  ASSERT_TRUE(PlistFile::write(path, {{"a", Value(true)}}).ok());
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds, leaving the permission, set-id and
  // sticky bits to compare.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // 0600 differs from the 0644 a new file gets, so an update that replaced the file without
  // carrying its mode over would show up below.
  chmod(path.c_str(), 0600);
  ASSERT_TRUE(PlistFile::update(path, [](Dictionary& d) { d["b"] = Value(2); }).ok());
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(strayFiles(dir).empty());
}

TEST(PlistFile, UnreadableFileIsKeptAsideBeforeAnUpdateReplacesIt) {
  // Both ways of changing a file must keep the damaged one, so each runs through the same steps
  // and has to end with the same single entry.
  const std::vector<std::pair<const char*, std::function<Status(const std::string&)>>> writers = {
      {"update", [](const std::string& p) { return PlistFile::update(p, [](Dictionary& d) { d["k"] = Value(5); }); }},
      {"setEntry", [](const std::string& p) { return PlistFile::setEntry(p, "k", Value(5)); }},
  };
  for (const auto& [name, writeK] : writers) {
    // Two kinds of unusable content: XML that stops before its closing plist tag, and a
    // well-formed list whose top level is an array.
    for (const char* content : {"<plist><dict><key>typo</key><integer>1</dict>", "<plist><array/></plist>"}) {
      SCOPED_TRACE(std::string(name) + ": " + content);
      test::TempDir dir;
      std::string path = dir.file("s.plist");
      dir.write("s.plist", content);
      ASSERT_TRUE(writeK(path).ok());
      auto r = PlistFile::read(path);
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r.value(), (Dictionary{{"k", Value(5)}}));
      auto aside = strayFiles(dir);
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(dir.read(aside[0]), content);
      // Damaged again at once (within the same second, mostly): that file is kept too.
      dir.write("s.plist", std::string(content) + "<!-- again -->");
      ASSERT_TRUE(writeK(path).ok());
      aside = strayFiles(dir);
      // Sorting puts the older copy first: within one second the second name is the first plus a
      // suffix, and across seconds the later time stamp sorts higher.
      std::sort(aside.begin(), aside.end());
      ASSERT_EQ(aside.size(), 2u);
      EXPECT_EQ(dir.read(aside[0]), content);
      EXPECT_EQ(dir.read(aside[1]), std::string(content) + "<!-- again -->");
    }
  }
}

// Storing one setting edits that entry alone: every other entry comes back
// as it was, and a key given twice reads as the value just stored.
TEST(PlistFile, SetEntryLeavesEveryOtherEntryAsItWas) {
  test::TempDir dir;
  std::string path = dir.file("s.plist");
  dir.write("s.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
            "<key>k</key><integer>1</integer><key>k</key><integer>2</integer>"
            "<key>real</key><real>1.5</real><key>text</key><string>a &amp; b</string>"
            "<key>data</key><data>AAEC</data><key>when</key><date>2020-01-02T03:04:05Z</date>"
            "<key>list</key><array><true/><dict><key>x</key><false/></dict></array>"
            "</dict></plist>");
  // Taken through the reader before any edit, so the comparison at the end covers decoded values
  // of every type in the file, not its text. The two k entries are already one key here.
  Dictionary before = PlistFile::read(path).value();
  ASSERT_TRUE(PlistFile::setEntry(path, "k", Value(7)).ok());
  ASSERT_TRUE(PlistFile::setEntry(path, "added", Value("#34aadc")).ok());
  auto after = PlistFile::read(path);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(PlistFile::readEntry(path, "k"), Value(7));
  // Applies the same two changes in memory. Equality with the file then proves that both arrived
  // and that nothing else was altered, dropped or added.
  before["k"] = Value(7);
  before["added"] = Value("#34aadc");
  EXPECT_EQ(after.value(), before);
  EXPECT_TRUE(strayFiles(dir).empty());
}

// A file damaged after the setting a page reads (cut short, text after it, a
// broken object elsewhere) is no dictionary: the setting reads as absent, as
// the write of another setting, which puts the file aside, leaves it. A page
// never shows a value that the next change of another row takes away.
TEST(PlistFile, ASettingReadsAsTheWriteOfAnotherLeavesIt) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>shown</key>\n\t<false/>\n";
  // Encodes a good dictionary and overwrites the first byte of the first match, leaving the length
  // as it was. An empty search text returns the bytes untouched. A text that is not found does so
  // as well, and the decode check in the loop then fails for a case marked unreadable.
  auto binaryWith = [](const std::string& find, char marker) {
    std::string b = PlistCodec::encodeBinary(
        Value(Dictionary{{"shown", Value(false)}, {"note", Value("hellohello")}, {"nested", Value(Dictionary{{"k", Value(1)}})}}));
    std::size_t at = b.find(find);
    if (!find.empty() && at != std::string::npos) b[at] = marker;
    return b;
  };
  // In the binary cases the byte replaced is an object's marker: high half the type, low half the
  // size. 0x5A announces ten ASCII characters, matching "hellohello", and 0x7A keeps the size
  // under an unknown type. 0x51 announces the one-character key "k" of the nested dictionary, and
  // 0x11 turns it into an integer.
  struct Case {
    const char* name;
    std::string bytes;
    bool readable;
  } cases[] = {
      {"whole XML", head + "</dict>\n</plist>\n", true},
      {"whole binary", binaryWith("", 0), true},
      {"XML cut short", head + "\t<key>note</key>\n\t<str", false},
      {"XML without its end", head, false},
      {"XML without </plist>", head + "</dict>\n", false},
      {"XML with text after it", head + "</dict>\n</plist>\ntrailing", false},
      {"XML with a broken entry after it", head + "\t<key>n</key>\n\t<integer>x</integer>\n</dict>\n</plist>\n", false},
      {"XML with a key without a value", head + "\t<key>n</key>\n\t<key>m</key>\n\t<true/>\n</dict>\n</plist>\n", false},
      {"binary with an unknown object", binaryWith("\x5Ahellohello", 0x7A), false},
      {"binary with a key that is no string", binaryWith("\x51k", 0x11), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.file("s.plist");
    dir.write("s.plist", c.bytes);
    ASSERT_EQ(PlistCodec::decode(c.bytes).ok(), c.readable);  // the case is what it says
    // Read before the other setting is written, because that write replaces a damaged file and the
    // value must be compared across it.
    const std::optional<Value> shown = PlistFile::readEntry(path, "shown");
    EXPECT_EQ(shown, c.readable ? std::optional<Value>(Value(false)) : std::nullopt);
    EXPECT_EQ(PlistCodec::decodeEntry(c.bytes, "shown").readable, c.readable);
    ASSERT_TRUE(PlistFile::setEntry(path, "other", Value(1)).ok());
    // For a readable file the entry is still false. For a damaged one the new file holds just the
    // other setting, so the entry has to be absent both before and after.
    EXPECT_EQ(PlistFile::readEntry(path, "shown"), shown);
  }
}

// The copy kept aside is named by the injected clock's time, as every time is read.
TEST(PlistFile, TheKeptCopyIsNamedByTheClock) {
  test::TempDir dir;
  dir.write("s.plist", "no dictionary");
  ManualClock clock;  // 2027-01-15 08:00:00 UTC
  // The environment holds the clock's address, so it is declared after the clock and ends first.
  // The clock is not moved between the two writes, so both copies get the same time stamp and the
  // second needs the "-2" ending to avoid overwriting the first.
  std::optional<HostEnvironment> host(HostEnvironment::Options{.clock = &clock});
  auto first = PlistFile::setEntry(dir.file("s.plist"), "k", Value(1));
  dir.write("s.plist", "damaged again");
  auto second = PlistFile::setEntry(dir.file("s.plist"), "k", Value(2));
  host.reset();
  ASSERT_TRUE(first.ok()) << first.reason();
  ASSERT_TRUE(second.ok()) << second.reason();
  EXPECT_EQ(dir.read("s.plist.unreadable-20270115T080000Z"), "no dictionary");
  EXPECT_EQ(dir.read("s.plist.unreadable-20270115T080000Z-2"), "damaged again");
}

// Fails the Nth call of one operation, as a full disk or a read-only folder would.
class FailingOps : public FileOps {
 public:
  enum Op { Open, Write, Fsync, Rename, Close } op;
  // Calls are numbered from 1 and counted for the chosen operation alone. A failAt of -1 is never
  // reached by the count; together with Write it selects short writes instead.
  int failAt, err, calls = 0;
  FailingOps(Op o, int n, int e) : op(o), failAt(n), err(e) {}
  bool hit(Op o) {
    if (o != op) return false;
    // Exactly one call fails. With failAt 2 the first call passes, the second sets errno and
    // fails, and the third passes again, so cleanup after the failure can use the same operation.
    if (++calls != failAt) return false;
    errno = err;
    return true;
  }
  int openat(int d, const char* p, int f, mode_t m) override {
    // Only creations count: reads and the lock file are not what fails here.
    if ((f & O_EXCL) && hit(Open)) return -1;
    return FileOps::openat(d, p, f, m);
  }
  ssize_t write(int fd, const void* b, size_t n) override {
    // At most three bytes are taken per call and the true count is returned, so a caller that
    // ignores the count would lose the rest.
    if (op == Write && failAt == -1) return FileOps::write(fd, b, n > 3 ? 3 : n);  // short writes
    return hit(Write) ? -1 : FileOps::write(fd, b, n);
  }
  int fsync(int fd) override { return hit(Fsync) ? -1 : FileOps::fsync(fd); }
  int renameat(int da, const char* a, int db, const char* b) override {
    return hit(Rename) ? -1 : FileOps::renameat(da, a, db, b);
  }
  int close(int fd) override {
    // The descriptor is really closed before the failure is reported, so none leaks. Asking hit
    // afterwards also keeps the real close from changing the errno it sets.
    int r = FileOps::close(fd);
    return hit(Close) ? -1 : r;
  }
};

TEST(PlistFile, AFailedStepLeavesTheOldFileWholeAndNoTemporaryFile) {
  struct Case {
    const char* name;
    FailingOps::Op op;
    int err;
    const char* reason;
    int nth = 1;  // which call of the operation fails
  } cases[] = {
      {"no space", FailingOps::Write, ENOSPC, "write: No space left on device"},
      {"permission denied", FailingOps::Open, EACCES, "create temporary file: Permission denied"},
      {"flush fails", FailingOps::Fsync, EIO, "flush: Input/output error"},
      {"rename fails", FailingOps::Rename, EXDEV, "rename: Invalid cross-device link"},
      {"close fails", FailingOps::Close, EIO, "close: Input/output error", 2},  // the first close ends the read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::string path = dir.file("s.plist");
    // Written before the failing operations are installed, so the calls made here do not advance
    // the count and nth refers to the update alone.
    ASSERT_TRUE(PlistFile::write(path, {{"old", Value(1)}}).ok());
    std::vector<Failure> seen;
    PlistFile::setFailureObserver([&](const Failure& r) { seen.push_back(r); });
    FailingOps ops(c.op, c.nth, c.err);
    FileOps::install(&ops);
    auto result = PlistFile::update(path, [](Dictionary& d) { d["new"] = Value(2); });
    // Must come before the checks: the read below would otherwise go through ops, and an assertion
    // that returns early would leave a pointer to a destroyed object installed.
    FileOps::install(nullptr);
    PlistFile::setFailureObserver(nullptr);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.reason(), c.reason);
    EXPECT_EQ(result.failure().path, path);
    // The failure is both returned to the caller and told to the observer, and the observer hears
    // of it once even when cleanup follows.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(PlistFile::read(path).value(), (Dictionary{{"old", Value(1)}}));
    EXPECT_TRUE(strayFiles(dir).empty());
  }
}

TEST(PlistFile, ShortWritesStillWriteTheWholeFile) {
  test::TempDir dir;
  // The text alone is 31 characters, so at three bytes a call the writer has to loop at least
  // eleven times.
  FailingOps ops(FailingOps::Write, -1, 0);
  FileOps::install(&ops);
  auto result = PlistFile::write(dir.file("s.plist"), {{"k", Value("a longer value than three bytes")}});
  FileOps::install(nullptr);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(PlistFile::read(dir.file("s.plist")).value().at("k"), Value("a longer value than three bytes"));
}

TEST(PlistFile, TargetReplacedByAFolderOrReadOnlyFolderIsReportedAndHarmless) {
  test::TempDir dir;
  fs::create_directory(dir.file("s.plist"));
  auto r = PlistFile::update(dir.file("s.plist"), [](Dictionary& d) { d["k"] = Value(1); });
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(fs::is_directory(dir.file("s.plist")));

  // Root is not held back by permission bits, so the update below would succeed. The folder case
  // above has already been checked by then.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::create_directory(dir.file("ro"));
  ASSERT_TRUE(PlistFile::write(dir.file("ro/s.plist"), {{"k", Value(1)}}).ok());
  // Entries can still be listed and opened, but none can be created, renamed or removed.
  chmod(dir.file("ro").c_str(), 0555);
  r = PlistFile::update(dir.file("ro/s.plist"), [](Dictionary& d) { d["k"] = Value(2); });
  // Restored before the checks, so that the folder's contents can be removed again whatever they
  // find.
  chmod(dir.file("ro").c_str(), 0755);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(PlistFile::read(dir.file("ro/s.plist")).value().at("k"), Value(1));
}

// Several processes change different keys of one file at once: with the lock
// held from read to rename, every change is there at the end.
TEST(PlistFile, ConcurrentWritersLoseNoUpdate) {
  test::TempDir dir;
  std::string path = dir.file("s.plist");
  const int writers = 4, each = 40;
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < each; ++i)
        (void)PlistFile::update(path, [&](Dictionary& d) { d["w" + std::to_string(w) + "-" + std::to_string(i)] = Value(i); });
      // Ends the child without unwinding the test body or running exit handlers, so it neither
      // destroys its copy of the temporary folder object nor carries on with the remaining tests.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // 4 writers with 40 keys each must give 160 entries; a writer that read before another's rename
  // and renamed after it would erase that one's key.
  EXPECT_EQ(PlistFile::read(path).value().size(), static_cast<std::size_t>(writers * each));
}

// A writer killed at any moment leaves the old or the new file, whole, and
// the next writer clears what it left behind.
TEST(PlistFile, WriterKilledMidWriteLeavesAWholeFile) {
  test::TempDir dir;
  std::string path = dir.file("s.plist");
  // 64 KiB of padding makes each write take longer, so a kill is likelier to land inside one, and
  // a file cut short would fail to parse or lose part of the pad.
  std::string big(64 * 1024, 'x');
  ASSERT_TRUE(PlistFile::write(path, {{"n", Value(0)}, {"pad", Value(big)}}).ok());
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    pid_t pid = fork();
    if (pid == 0) {
      // Has no end of its own: the child stays in this loop until the signal, and so never returns
      // into the test.
      for (int i = 1;; ++i) (void)PlistFile::update(path, [&](Dictionary& d) { d["n"] = Value(i); });
    }
    // Waits between 1 and just under 21 milliseconds. The fixed seed repeats the same series of
    // waits, though where in a write the kill falls still varies.
    usleep(1000 + rng() % 20000);
    kill(pid, SIGKILL);
    // Waits until the child is gone, so no writer is running during the read and no zombie is
    // left.
    waitpid(pid, nullptr, 0);
    auto r = PlistFile::read(path);
    ASSERT_TRUE(r.ok()) << "round " << round << ": " << r.reason();
    EXPECT_EQ(r.value().at("pad"), Value(big));
    // Which number was saved last depends on timing, so just its type is checked.
    EXPECT_TRUE(r.value().at("n").asInteger());
  }
  // One update that runs to its end has to remove the temporary files of the killed writers. The
  // empty list also shows that no round led to a file being put aside as damaged.
  ASSERT_TRUE(PlistFile::update(path, [](Dictionary& d) { d["n"] = Value(-1); }).ok());
  EXPECT_TRUE(strayFiles(dir).empty());
}

}  // namespace
}  // namespace vl

namespace vl {
namespace {

// A file read a row at a time is parsed once while it stays the same file;
// any change to it, by this process or another, is read at the next row.
TEST(PlistFileEntries, AChangedFileIsReadAgain) {
  test::TempDir dir;
  const std::string path = dir.file("s.plist");
  // Builds the whole file around one number, so the steps below differ in that value and in how
  // the file gets there.
  auto xml = [](const std::string& value) {
    return "<plist><dict><key>A</key><integer>" + value + "</integer><key>U</key><data>AAE=</data></dict></plist>";
  };
  dir.write("s.plist", xml("1"));
  EXPECT_EQ(PlistFile::readEntry(path, "A"), Value(1));
  EXPECT_EQ(PlistFile::readEntry(path, "B"), std::nullopt);
  ASSERT_TRUE(PlistFile::setEntry(path, "A", Value(2)).ok());  // this process's write
  EXPECT_EQ(PlistFile::readEntry(path, "A"), Value(2));
  dir.write("other.plist", xml("3"));  // another writer's new file, renamed into place
  // The path now leads to a different file, although no write went through this process's writer.
  std::filesystem::rename(dir.file("other.plist"), path);
  EXPECT_EQ(PlistFile::readEntry(path, "A"), Value(3));
  // Here the path keeps its file and the content changes. Going from "3" to "40" also makes it one
  // byte longer, so the change is visible in the size even if the time stamps are too coarse to
  // tell.
  dir.write("s.plist", xml("40"));  // written in place
  EXPECT_EQ(PlistFile::readEntry(path, "A"), Value(40));
  // Once the file stops being a dictionary, or is gone, the value read earlier must not be served
  // again.
  dir.write("s.plist", "<plist><array/></plist>");
  EXPECT_EQ(PlistFile::readEntry(path, "A"), std::nullopt);
  std::filesystem::remove(path);
  EXPECT_EQ(PlistFile::readEntry(path, "A"), std::nullopt);
}

}  // namespace
}  // namespace vl
