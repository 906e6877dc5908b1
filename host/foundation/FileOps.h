#pragma once
// The system calls the file layer makes (the settings file, the writer, the
// lock, folders), behind one small interface, so a test can make the Nth
// write, flush or rename fail the way a full disk or a read-only folder would.
// Names are looked up relative to a folder's descriptor (`dir`) wherever a
// folder is held open, so a link planted on the way is never followed.

#include <sys/stat.h>
#include <sys/types.h>

namespace vl {

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Each returns what the system call returns; on failure errno is set.
  virtual int open(const char* path, int flags, mode_t mode);
  virtual int openat(int dir, const char* name, int flags, mode_t mode);
  virtual ssize_t read(int fd, void* buf, size_t n);
  virtual ssize_t write(int fd, const void* buf, size_t n);
  virtual int fsync(int fd);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fstat(int fd, struct stat* st);
  virtual int fstatat(int dir, const char* name, struct stat* st, int flags);
  virtual int faccessat(int dir, const char* name, int mode, int flags);
  virtual int mkdirat(int dir, const char* name, mode_t mode);
  virtual int renameat(int fromDir, const char* from, int toDir, const char* to);
  virtual int unlinkat(int dir, const char* name, int flags);
  virtual int linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
  virtual int close(int fd);
  virtual int flock(int fd, int op);

  // The operations the file layer uses now; the real system unless a test installed others.
  static FileOps& current();
  // Installs `ops` (not owned) or, with nullptr, the real system.
  static void install(FileOps* ops);
};

}  // namespace vl
