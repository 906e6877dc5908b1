/*
 * Takes an exclusive flock on a named file, polling without blocking until a deadline, and holds
 * it for as long as the object owns the descriptor. Moving hands that descriptor over, so one
 * object at a time unlocks and closes it. When the wait runs out, /proc/locks is searched for the
 * holder to name in the failure.
 */
#include "host/foundation/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "host/foundation/FileOps.h"

namespace vl {

namespace {

std::atomic<std::int64_t> waitLimitMillis{FileLock::kWaitLimit.count()};

// Who holds the lock on the open file `st`, from /proc/locks: "pid 123 (name)",
// or empty when the system does not say.
std::string holderOf(const struct stat& st) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after the number.
    std::istringstream in(line);
    std::string number, kind, mode, access, pid, file;
    // A waiter's line puts "->" into kind, so it is skipped and only a holder can match.
    if (!(in >> number >> kind >> mode >> access >> pid >> file) || kind != "FLOCK") continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    // Device numbers are hexadecimal and the inode decimal: "08:01:5678" gives major 8, minor 1,
    // inode 5678.
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (inode != st.st_ino || makedev(major, minor) != st.st_dev) continue;
    std::string name;
    std::ifstream(std::string("/proc/") + pid + "/comm") >> name;
    return "pid " + pid + (name.empty() ? "" : " (" + name + ")");
  }
  return {};
}

}  // namespace

void FileLock::setWaitLimit(std::chrono::milliseconds limit) { waitLimitMillis = limit.count(); }

Result<FileLock> FileLock::take(const Folder& folder, const std::string& name, WhenNone whenNone) {
  FileOps& ops = FileOps::current();
  auto failed = [&](std::string why) { return Failure{.reason = std::move(why), .path = folder.pathOf(name)}; };
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ops.openat(folder.fd(), name.c_str(), O_RDWR | O_CREAT | flags, 0644);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int refused = errno;
    fd = ops.openat(folder.fd(), name.c_str(), O_RDONLY | flags, 0);
    if (fd < 0 && errno == ENOENT) {
      if (whenNone == WhenNone::GoUnlocked) return FileLock();
      // The second open left ENOENT in errno; the first refusal is put back because it says why no
      // file could be made.
      errno = refused;
    }
  }
  if (fd < 0) return failed(std::strerror(errno));
  // From here the descriptor has an owner, so every failed return below closes it.
  FileLock lock(fd);
  struct stat st {};
  if (ops.fstat(fd, &st) != 0) return failed(std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    return failed(std::string("it is ") + Folder::kindName(st.st_mode) + ", not a regular file");
  const auto limit = std::chrono::milliseconds(waitLimitMillis.load());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Tried before the deadline is checked, so a limit of zero still makes one attempt.
    if (ops.flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return failed(std::strerror(errno));
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string holder = holderOf(st);
  const auto seconds = std::chrono::duration<double>(limit).count();
  std::ostringstream why;
  why << "held by " << (holder.empty() ? "another process" : holder) << "; gave up after " << seconds << " s";
  return failed(why.str());
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  if (fd_ < 0) return;
  FileOps& ops = FileOps::current();
  // A flock belongs to the open file description, so closing alone would leave it held if a forked
  // child still had a copy.
  ops.flock(fd_, LOCK_UN);
  ops.close(fd_);
  fd_ = -1;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // The lock already held goes first, or its descriptor would leak and stay locked.
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

}  // namespace vl
