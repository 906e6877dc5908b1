#include "host/foundation/FileOps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include "host/foundation/Swappable.h"

namespace vl {

namespace {
constinit Swappable<FileOps> fileOps;
}

FileOps& FileOps::current() { return fileOps.current(); }

void FileOps::install(FileOps* ops) { fileOps.install(ops); }

int FileOps::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileOps::read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
ssize_t FileOps::write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
int FileOps::fsync(int fd) { return ::fsync(fd); }
int FileOps::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileOps::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileOps::stat(const char* path, struct stat* st) { return ::stat(path, st); }
int FileOps::lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int FileOps::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileOps::unlink(const char* path) { return ::unlink(path); }
int FileOps::link(const char* from, const char* to) { return ::link(from, to); }
int FileOps::close(int fd) { return ::close(fd); }
int FileOps::flock(int fd, int op) { return ::flock(fd, op); }

}  // namespace vl
