/*
 * Takes an exclusive flock on a file in a folder, creating the file if it can, and waits while
 * another holder has it. The FileLock owns the descriptor: a move hands it over, and release() or
 * destruction unlocks and closes it.
 */
#include "host/foundation/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/foundation/FileOps.h"

namespace vl {

Result<FileLock> FileLock::take(const Folder& folder, const std::string& name, WhenNone whenNone) {
  FileOps& ops = FileOps::current();
  auto failed = [&](std::string why) { return Failure{.reason = std::move(why), .path = folder.pathOf(name)}; };
  // O_NONBLOCK keeps a FIFO at this name from stalling the read-only open before the S_ISREG
  // check.
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ops.openat(folder.fd(), name.c_str(), O_RDWR | O_CREAT | flags, 0644);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int refused = errno;
    // flock needs no write access, so an existing file that refuses writing can still be locked.
    fd = ops.openat(folder.fd(), name.c_str(), O_RDONLY | flags, 0);
    if (fd < 0 && errno == ENOENT) {
      if (whenNone == WhenNone::GoUnlocked) return FileLock();
      // Reports why creation was refused, not the second open's ENOENT.
      errno = refused;
    }
  }
  if (fd < 0) return failed(std::strerror(errno));
  // From here each early return closes fd through the destructor.
  FileLock lock(fd);
  struct stat st {};
  if (ops.fstat(fd, &st) != 0) return failed(std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    return failed(std::string("it is ") + Folder::kindName(st.st_mode) + ", not a regular file");
  int r;
  while ((r = ops.flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (r != 0) return failed(std::strerror(errno));
  return lock;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  if (fd_ < 0) return;
  FileOps& ops = FileOps::current();
  ops.flock(fd_, LOCK_UN);
  ops.close(fd_);
  fd_ = -1;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

}  // namespace vl
