// Real processes, real time: writers killed at random moments, readers racing
// thousands of writes, and several writers at once. Each prints its figures.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <random>

#include "base/DMVLPSListController.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/PSRootController.h"
#include "host/prefs/ResourceList.h"
#include "host/ui/HostEnvironment.h"
#include "tests/support/Figures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDomain = "com.mirthwick.velumine";

// Memory both processes see.
template <class T>
class Shared {
 public:
  Shared() {
    void* p = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    value_ = p == MAP_FAILED ? nullptr : new (p) T();
  }
  ~Shared() {
    if (value_) {
      value_->~T();
      munmap(value_, sizeof(T));
    }
  }
  T* operator->() { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  T* value_ = nullptr;
};

pid_t child(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

int exitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> strayFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string n = e.path().filename().string();
    if (n.find(".tmp") != std::string::npos || n.find(".unreadable") != std::string::npos) names.push_back(n);
  }
  return names;
}

// A device root with the pane's settings file, on disk or in memory.
class Load : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FileSystem::makeDirectories(folder()));
  }

  bool inMemory() const { return std::string(GetParam()) == "memory"; }
  std::string folder() const { return root_.file("User/Library/Preferences"); }
  std::string path() const { return PSRootController::settingsPath(kDomain); }
  std::unique_ptr<PSSpecifier> row(const std::string& key) {
    return ResourceList::rowFromItem({{"key", Value(key)}, {"defaults", Value(kDomain)}}, &page_);
  }
  std::string figureName(const std::string& what) const { return what + " (" + GetParam() + ")"; }

  test::TempDir root_{inMemory() ? test::TempDir::memoryBase() : std::string()};
  HostEnvironment host_{{.root = root_.path()}};
  DMVLPSListController page_;
};

INSTANTIATE_TEST_SUITE_P(Folders, Load, ::testing::Values("disk", "memory"),
                         [](const auto& info) { return std::string(info.param); });

// A writer killed (SIGKILL) at a random moment, again and again: after every
// kill the file parses and holds the value before or after the write that was
// going on, every other entry is intact, and at most the one temporary file is
// left, which the next write clears.
TEST_P(Load, WriterKilledAtRandomMomentsLeavesTheOldOrTheNewValue) {
  struct Progress {
    std::atomic<long long> started{0}, finished{0};
  };
  Shared<Progress> progress;
  ASSERT_TRUE(progress);
  const std::string pad(64 * 1024, 'p');
  ASSERT_TRUE(PlistFile::write(path(), {{"n", Value(0)}, {"pad", Value(pad)}, {"other", Value(true)}}).ok());
  auto n = row("n");

  const int rounds = inMemory() ? 200 : 100;
  const unsigned maxDelayMicros = inMemory() ? 4000 : 25000;
  std::mt19937 rng(20240611);
  int survived = 0, midWrite = 0, leftTemporary = 0;
  long long writes = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const long long before = PlistFile::read(path()).value()["n"].integerValue();
    progress->started = progress->finished = before;
    pid_t pid = child([&] {
      for (long long i = before + 1;; ++i) {
        progress->started = i;
        page_.setPreferenceValue(Value(i), *n);
        progress->finished = i;
      }
      return 0;
    });
    ASSERT_GT(pid, 0);
    usleep(rng() % maxDelayMicros);
    kill(pid, SIGKILL);
    ASSERT_EQ(exitStatus(pid), 128 + SIGKILL);

    auto file = PlistFile::read(path());
    ASSERT_TRUE(file.ok()) << file.reason();
    const long long now = file.value()["n"].integerValue();
    EXPECT_GE(now, progress->finished.load());
    EXPECT_LE(now, progress->started.load());
    EXPECT_EQ(file.value()["pad"], Value(pad));
    EXPECT_EQ(file.value()["other"], Value(true));
    auto stray = strayFiles(folder());
    EXPECT_LE(stray.size(), 1u);
    if (!stray.empty()) {
      EXPECT_EQ(stray[0], ".com.mirthwick.velumine.plist.tmp");
      ++leftTemporary;
    }
    if (progress->started != progress->finished) ++midWrite;
    writes += now - before;
    if (!HasFailure()) ++survived;
  }
  page_.setPreferenceValue(Value(-1), *n);
  EXPECT_EQ(strayFiles(folder()), std::vector<std::string>{});
  test::figure(figureName("kills survived"), survived);
  test::figure(figureName("kills during a write"), midWrite);
  test::figure(figureName("kills that left a temporary file"), leftTemporary);
  test::figure(figureName("writes completed between kills"), writes);
}

// A reader in another process parses the file without pause while thousands
// of writes replace it: every read finds a whole file, never an older value
// than the one before. (On a disk every write waits for two flushes, so fewer.)
TEST_P(Load, ReadsDuringThousandsOfWritesNeverSeeATornFile) {
  struct Counts {
    std::atomic<bool> writing{true};
    std::atomic<long long> reads{0}, failed{0}, wentBack{0};
  };
  Shared<Counts> counts;
  ASSERT_TRUE(counts);
  const std::string pad(16 * 1024, 'p');
  ASSERT_TRUE(PlistFile::write(path(), {{"n", Value(0)}, {"pad", Value(pad)}}).ok());
  auto n = row("n");
  const int writes = inMemory() ? 3000 : 400;

  pid_t reader = child([&] {
    long long last = 0;
    while (counts->writing || counts->reads == 0) {
      auto file = PlistFile::read(path());
      ++counts->reads;
      if (!file.ok() || file.value()["pad"] != Value(pad)) {
        ++counts->failed;
        continue;
      }
      long long now = file.value()["n"].integerValue();
      if (now < last) ++counts->wentBack;
      last = now;
    }
    return 0;
  });
  pid_t writer = child([&] {
    for (int i = 1; i <= writes; ++i) page_.setPreferenceValue(Value(i), *n);
    counts->writing = false;
    return 0;
  });
  ASSERT_GT(reader, 0);
  ASSERT_GT(writer, 0);
  EXPECT_EQ(exitStatus(writer), 0);
  EXPECT_EQ(exitStatus(reader), 0);

  EXPECT_EQ(PlistFile::read(path()).value()["n"], Value(writes));
  EXPECT_EQ(counts->failed.load(), 0);
  EXPECT_EQ(counts->wentBack.load(), 0);
  EXPECT_GT(counts->reads.load(), 0);
  test::figure(figureName("torn reads: writes"), writes);
  test::figure(figureName("torn reads: reads without a torn file"), counts->reads - counts->failed);
  test::figure(figureName("torn reads: failed parses"), counts->failed);
}

// Several processes write different keys of the one file at once, through the
// pane's store: every write is there at the end.
TEST_P(Load, ConcurrentWritersLoseNoUpdate) {
  const int writers = 6, each = inMemory() ? 100 : 50;
  std::vector<pid_t> pids;
  for (int w = 0; w < writers; ++w) {
    pids.push_back(child([&, w] {
      for (int i = 0; i < each; ++i) {
        auto r = row("w" + std::to_string(w) + "-" + std::to_string(i));
        page_.setPreferenceValue(Value(w * 1000 + i), *r);
      }
      return 0;
    }));
  }
  for (pid_t pid : pids) EXPECT_EQ(exitStatus(pid), 0);
  Dictionary file = PlistFile::read(path()).value();
  int kept = 0;
  for (int w = 0; w < writers; ++w)
    for (int i = 0; i < each; ++i)
      if (file["w" + std::to_string(w) + "-" + std::to_string(i)] == Value(w * 1000 + i)) ++kept;
  EXPECT_EQ(kept, writers * each);
  EXPECT_EQ(file.size(), static_cast<std::size_t>(writers * each));
  EXPECT_EQ(strayFiles(folder()), std::vector<std::string>{});
  test::figure(figureName("lost updates: updates made"), writers * each);
  test::figure(figureName("lost updates: updates kept"), kept);
}

// The host program itself killed at random moments while a script sets a
// slider again and again: the file it leaves always parses, with a value the
// script set.
TEST(LoadHostProgram, KilledAtRandomMomentsLeavesAWholeFile) {
  test::TempDir root;
  ASSERT_EQ(test::runProgram({"--root", root.path(), "init"}).status, 0);
  const std::string path = root.file("User/Library/Preferences/com.mirthwick.velumine.plist");
  ASSERT_TRUE(PlistFile::write(path, {{"kept", Value("#34aadc")}}).ok());
  std::string script = "open OffsetPrefs\n";
  for (int i = 0; i < 200; ++i) script += "set LSArtworkSize " + std::to_string(100 + i % 200) + "\n";
  std::mt19937 rng(7);
  const int rounds = 25;
  int survived = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::Program program({"--root", root.path(), "run", "-"}, script);
    usleep(20000 + rng() % 200000);
    program.kill(SIGKILL);
    program.finish();
    auto file = PlistFile::read(path);
    ASSERT_TRUE(file.ok()) << file.reason();
    EXPECT_EQ(file.value()["kept"], Value("#34aadc"));
    const Value& size = file.value()["LSArtworkSize"];
    if (!size.isNone()) {
      EXPECT_TRUE(size.asReal() && *size.asReal() >= 100 && *size.asReal() < 300) << size.describe();
    }
    if (!HasFailure()) ++survived;
  }
  test::figure("host program kills survived", survived);
}

}  // namespace
}  // namespace vl
