#pragma once
// Counts what the file layer opens and looks up, by path, through the FileOps
// seam, so a test can tell how often a command built a page or read a file.
// Names looked up in a folder held open are known by the folder's path
// joined to the name; a folder opened again to be listed is "FOLDER/.".

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <string>

#include "host/foundation/FileOps.h"

namespace vl::test {

class CountingOps : public FileOps {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    ++opens_[path];
    return FileOps::open(path, flags, mode);
  }
  int openat(int dir, const char* name, int flags, mode_t mode) override {
    ++opens_[pathOf(dir, name)];
    return FileOps::openat(dir, name, flags, mode);
  }
  int faccessat(int dir, const char* name, int mode, int flags) override {
    ++lookups_[pathOf(dir, name)];
    return FileOps::faccessat(dir, name, mode, flags);
  }

  // "open COUNT PATH" and "lookup COUNT PATH", one a line.
  void write(std::ostream& out) const {
    for (const auto& [path, n] : opens_) out << "open " << n << ' ' << path << '\n';
    for (const auto& [path, n] : lookups_) out << "lookup " << n << ' ' << path << '\n';
  }

 private:
  static std::string pathOf(int dir, const char* name) {
    if (dir == AT_FDCWD || name[0] == '/') return name;
    char buf[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(dir)).c_str(), buf, sizeof buf);
    std::string folder = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "?";
    return folder + "/" + name;
  }

  std::map<std::string, int> opens_, lookups_;
};

}  // namespace vl::test
