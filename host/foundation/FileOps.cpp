/*
 * Forwards the file layer's system calls one to one to the operating system, through an object
 * that can be swapped at run time. Callers fetch `current()` and call through it, so an installed
 * replacement sees every call made that way. Results and errno pass through untouched: a short
 * write or an interrupted call is the caller's to handle.
 */
#include "host/foundation/FileOps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include "host/foundation/Swappable.h"

namespace vl {

namespace {
// constinit demands constant initialisation, so code running in another file's static initialiser
// never finds this object unconstructed.
constinit Swappable<FileOps> fileOps;
}

FileOps& FileOps::current() { return fileOps.current(); }

void FileOps::install(FileOps* ops) { fileOps.install(ops); }

// The leading `::` picks the system call; without it each method would call itself for ever.
int FileOps::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int FileOps::openat(int dir, const char* name, int flags, mode_t mode) { return ::openat(dir, name, flags, mode); }
ssize_t FileOps::read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
ssize_t FileOps::write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
int FileOps::fsync(int fd) { return ::fsync(fd); }
int FileOps::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileOps::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileOps::fstatat(int dir, const char* name, struct stat* st, int flags) { return ::fstatat(dir, name, st, flags); }
int FileOps::faccessat(int dir, const char* name, int mode, int flags) { return ::faccessat(dir, name, mode, flags); }
int FileOps::mkdirat(int dir, const char* name, mode_t mode) { return ::mkdirat(dir, name, mode); }
int FileOps::renameat(int fromDir, const char* from, int toDir, const char* to) {
  return ::renameat(fromDir, from, toDir, to);
}
int FileOps::unlinkat(int dir, const char* name, int flags) { return ::unlinkat(dir, name, flags); }
int FileOps::linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  return ::linkat(fromDir, from, toDir, to, flags);
}
int FileOps::close(int fd) { return ::close(fd); }
int FileOps::flock(int fd, int op) { return ::flock(fd, op); }

}  // namespace vl
