#pragma once
// File-layer faults for tests, installed through the FileOps seam: the Nth
// call of one operation fails with a chosen error, as a full disk, a
// read-only folder or a failing device would make it fail.
//
// Written as text so a test table and a separate process can share them:
//   "rename:EROFS"       the first rename fails with EROFS
//   "write:ENOSPC:2"     the second write fails
//   "read:EIO:1+"        the first read and every later one fail
//   "write:short"        every write takes at most 3 bytes
//   "folder:EROFS"       every change to a folder fails (a read-only folder)
// Several faults are separated by commas. Calls count from the first opening
// of a lock file on, the start of a write, so reads before it use up nothing;
// with `onlyPathsContaining`, also from the first file created on such a path
// (writers that take no lock: pictures, the device root's installer).
// Names looked up in a folder held open (openat and the like) are known by the
// folder's path joined to the name.
// With `onlyPathsContaining`, only
// calls on such paths (and on the descriptors opened for them) count, so
// whatever else a process reads first does not use up the faults.

#include <fcntl.h>

#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/foundation/FileOps.h"

namespace vl::test {

class FaultyOps : public FileOps {
 public:
  enum class Op {
    OpenLock,    // the lock file
    OpenRead,    // the settings file, for reading
    OpenCreate,  // the temporary file or a copy kept aside
    OpenFolder,  // a folder, once a write began
    Read, Write, Fsync, Fchmod, Fstat, Stat, Rename, Unlink, Link, Close, Flock,  // Fsync: a folder's too
    Folder,      // every call that changes a folder
  };
  struct Fault {
    Op op;
    int err = 0;  // 0 with Write: short writes
    int nth = 1;
    bool andLater = false;
  };

  explicit FaultyOps(std::vector<Fault> faults) : faults_(std::move(faults)) {}

  void onlyPathsContaining(std::string part) { only_ = std::move(part); }

  static std::optional<FaultyOps> parse(std::string_view text) {
    std::vector<Fault> faults;
    while (!text.empty()) {
      std::size_t comma = text.find(',');
      std::string_view one = text.substr(0, comma);
      text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
      std::vector<std::string_view> parts;
      for (std::size_t at = 0;;) {
        std::size_t colon = one.find(':', at);
        parts.push_back(one.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at));
        if (colon == std::string_view::npos) break;
        at = colon + 1;
      }
      if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
      Fault f{};
      auto op = opNamed(parts[0]);
      if (!op) return std::nullopt;
      f.op = *op;
      if (parts[1] == "short" && f.op == Op::Write) {
        f.err = 0;
        f.andLater = true;
      } else if (auto e = errorNamed(parts[1])) {
        f.err = *e;
      } else {
        return std::nullopt;
      }
      if (parts.size() == 3) {
        std::string_view n = parts[2];
        if (!n.empty() && n.back() == '+') {
          f.andLater = true;
          n.remove_suffix(1);
        }
        if (n.empty()) return std::nullopt;
        f.nth = 0;
        for (char c : n) {
          if (c < '0' || c > '9' || f.nth > 1000) return std::nullopt;
          f.nth = f.nth * 10 + (c - '0');
        }
      }
      faults.push_back(f);
    }
    return FaultyOps(std::move(faults));
  }

  int open(const char* path, int flags, mode_t mode) override { return opened(AT_FDCWD, path, flags, mode); }
  int openat(int dir, const char* name, int flags, mode_t mode) override { return opened(dir, name, flags, mode); }
  ssize_t read(int fd, void* b, size_t n) override {
    return failsOn(fd, Op::Read) ? -1 : FileOps::read(fd, b, n);
  }
  ssize_t write(int fd, const void* b, size_t n) override {
    if (failsOn(fd, Op::Write)) return -1;
    if (shortWrites() && tracked_.count(fd)) return FileOps::write(fd, b, n > 3 ? 3 : n);
    return FileOps::write(fd, b, n);
  }
  // A folder's flush names no file: it counts whenever it comes.
  int fsync(int fd) override {
    const bool folder = armed_ && folders_.count(fd);
    return (folder ? fails(Op::Fsync) : failsOn(fd, Op::Fsync)) ? -1 : FileOps::fsync(fd);
  }
  int fchmod(int fd, mode_t m) override { return failsOn(fd, Op::Fchmod) ? -1 : FileOps::fchmod(fd, m); }
  // The lock file's own is not counted: "fstat" is the file's being examined.
  int fstat(int fd, struct stat* st) override {
    return !locks_.count(fd) && failsOn(fd, Op::Fstat) ? -1 : FileOps::fstat(fd, st);
  }
  int flock(int fd, int op) override { return failsOn(fd, Op::Flock) ? -1 : FileOps::flock(fd, op); }
  int close(int fd) override {
    bool counted = tracked_.erase(fd) > 0;
    folders_.erase(fd);
    locks_.erase(fd);
    int r = FileOps::close(fd);  // the descriptor is gone either way, as with the real call
    return counted && fails(Op::Close) ? -1 : r;
  }
  // "stat" covers both: the file layer asks about a link before its target.
  int fstatat(int dir, const char* name, struct stat* st, int flags) override {
    return concerns(pathAt(dir, name)) && fails(Op::Stat) ? -1 : FileOps::fstatat(dir, name, st, flags);
  }
  int mkdirat(int dir, const char* name, mode_t mode) override {
    return concerns(pathAt(dir, name)) && fails(Op::Folder) ? -1 : FileOps::mkdirat(dir, name, mode);
  }
  int renameat(int fromDir, const char* from, int toDir, const char* to) override {
    return concerns(pathAt(toDir, to)) && (fails(Op::Rename) || fails(Op::Folder))
               ? -1
               : FileOps::renameat(fromDir, from, toDir, to);
  }
  int unlinkat(int dir, const char* name, int flags) override {
    return concerns(pathAt(dir, name)) && (fails(Op::Unlink) || fails(Op::Folder))
               ? -1
               : FileOps::unlinkat(dir, name, flags);
  }
  int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override {
    return concerns(pathAt(fromDir, from)) && (fails(Op::Link) || fails(Op::Folder))
               ? -1
               : FileOps::linkat(fromDir, from, toDir, to, flags);
  }

 private:
  int opened(int dir, const char* name, int flags, mode_t mode) {
    const std::string path = pathAt(dir, name);
    std::string_view p(path);
    Op op = p.ends_with(".lock")         ? Op::OpenLock
            : (flags & O_DIRECTORY)      ? Op::OpenFolder
            : (flags & O_CREAT)          ? Op::OpenCreate
                                         : Op::OpenRead;
    if ((op == Op::OpenLock || (op == Op::OpenCreate && !only_.empty())) && matches(path)) armed_ = true;
    bool counted = armed_ && concerns(path);
    bool changes = (flags & O_CREAT) || (flags & O_ACCMODE) != O_RDONLY;
    if (counted && (fails(op) || (changes && fails(Op::Folder)))) return -1;
    int fd = dir == AT_FDCWD ? FileOps::open(name, flags, mode) : FileOps::openat(dir, name, flags, mode);
    if (fd < 0) return fd;
    if (counted) tracked_.insert(fd);
    if (op == Op::OpenLock) locks_.insert(fd);
    // Folders are known by their paths, so names looked up in one are too.
    if (flags & O_DIRECTORY) folders_[fd] = std::string(name) == "." ? pathAt(dir, "") : path;
    return fd;
  }
  // The path a name in a folder held open stands for, as far as it is known.
  std::string pathAt(int dir, const char* name) const {
    auto it = folders_.find(dir);
    if (dir == AT_FDCWD || it == folders_.end()) return name;
    return *name ? it->second + "/" + name : it->second;
  }

  static std::optional<Op> opNamed(std::string_view s) {
    static const std::map<std::string_view, Op> ops = {
        {"open-lock", Op::OpenLock}, {"open-read", Op::OpenRead}, {"open-create", Op::OpenCreate},
        {"open-folder", Op::OpenFolder}, {"read", Op::Read},       {"write", Op::Write},
        {"fsync", Op::Fsync},          {"fchmod", Op::Fchmod},     {"fstat", Op::Fstat},
        {"stat", Op::Stat},            {"rename", Op::Rename},     {"unlink", Op::Unlink},
        {"link", Op::Link},            {"close", Op::Close},       {"flock", Op::Flock},
        {"folder", Op::Folder}};
    auto it = ops.find(s);
    if (it == ops.end()) return std::nullopt;
    return it->second;
  }
  static std::optional<int> errorNamed(std::string_view s) {
    static const std::map<std::string_view, int> errors = {
        {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EACCES", EACCES}, {"EPERM", EPERM},   {"EROFS", EROFS},
        {"EIO", EIO},       {"EXDEV", EXDEV},   {"EMFILE", EMFILE}, {"EINTR", EINTR},   {"ENOENT", ENOENT},
        {"EEXIST", EEXIST}, {"ELOOP", ELOOP},   {"EISDIR", EISDIR}, {"ENOTDIR", ENOTDIR}};
    auto it = errors.find(s);
    if (it == errors.end()) return std::nullopt;
    return it->second;
  }

  bool shortWrites() const {
    for (const Fault& f : faults_)
      if (f.op == Op::Write && f.err == 0) return true;
    return false;
  }

  bool matches(std::string_view path) const { return only_.empty() || path.find(only_) != std::string_view::npos; }
  bool concerns(std::string_view path) const { return armed_ && matches(path); }
  bool failsOn(int fd, Op op) { return tracked_.count(fd) && fails(op); }

  bool fails(Op op) {
    int call = ++calls_[op];
    for (const Fault& f : faults_) {
      if (f.op != op || f.err == 0) continue;
      if (call == f.nth || (f.andLater && call > f.nth)) {
        errno = f.err;
        return true;
      }
    }
    return false;
  }

  std::vector<Fault> faults_;
  std::map<Op, int> calls_;
  std::set<int> tracked_, locks_;
  std::map<int, std::string> folders_;
  std::string only_;
  bool armed_ = false;
};

}  // namespace vl::test
