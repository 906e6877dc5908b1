// A lock held by another process (here, another open file of this one) is
// waited for only so long, then refused naming the lock file and its holder.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "host/foundation/FileLock.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

class HeldLock : public ::testing::Test {
 protected:
  void SetUp() override {
    FileLock::setWaitLimit(std::chrono::milliseconds(0));
    auto opened = Folder::openPath(dir_.path(), false);
    ASSERT_TRUE(opened.ok()) << opened.reason();
    folder_ = std::move(opened).value();
  }
  void TearDown() override { FileLock::setWaitLimit(FileLock::kWaitLimit); }
  test::TempDir dir_;
  Folder folder_;
};

TEST_F(HeldLock, FailsNamingTheFileAndTheHolder) {
  // Shared, as a user who may only read the file can hold it.
  for (int how : {LOCK_SH, LOCK_EX}) {
    dir_.write("x.lock", "");
    int other = ::open(dir_.file("x.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, how), 0);
    auto taken = FileLock::take(folder_, "x.lock", FileLock::WhenNone::Fail);
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.failure().path, dir_.file("x.lock"));
    EXPECT_EQ(taken.reason(), "held by pid " + std::to_string(getpid()) + " (velumine_tests); gave up after 0 s");
    ::close(other);
    EXPECT_TRUE(FileLock::take(folder_, "x.lock", FileLock::WhenNone::Fail).ok());
  }
}

}  // namespace
}  // namespace vl
