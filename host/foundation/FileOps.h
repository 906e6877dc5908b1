#pragma once
// The system calls the settings store makes, behind one small interface, so
// a test can make the Nth write, flush or rename fail the way a full disk or
// a read-only folder would.

#include <sys/stat.h>
#include <sys/types.h>

namespace vl {

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Each returns what the system call returns; on failure errno is set.
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t read(int fd, void* buf, size_t n);
  virtual ssize_t write(int fd, const void* buf, size_t n);
  virtual int fsync(int fd);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fstat(int fd, struct stat* st);
  virtual int stat(const char* path, struct stat* st);
  virtual int lstat(const char* path, struct stat* st);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int link(const char* from, const char* to);
  virtual int close(int fd);
  virtual int flock(int fd, int op);

  // The operations the store uses now; the real system unless a test installed others.
  static FileOps& current();
  // Installs `ops` (not owned) or, with nullptr, the real system.
  static void install(FileOps* ops);
};

}  // namespace vl
