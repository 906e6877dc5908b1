#include "host/foundation/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>

#include "host/foundation/FileSystem.h"

namespace vl {

Directory::Directory(std::string_view devicePath) {
  fd_ = ::open(FileSystem::real(devicePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

Directory::~Directory() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> Directory::contents() const {
  std::vector<std::string> names;
  if (fd_ < 0) return names;
  int copy = ::dup(fd_);
  if (copy < 0) return names;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return names;
  }
  ::rewinddir(dir);
  while (dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  // Name order, so choices built from a listing read the same on every run.
  std::sort(names.begin(), names.end());
  return names;
}

// An access check walks the path as a stat does but fetches no attributes,
// and the path is copied to the stack: a themes scan makes one per theme.
bool Directory::exists(std::string_view relative) const {
  if (fd_ < 0 || relative.empty() || relative.front() == '/' || relative.size() >= PATH_MAX) return false;
  for (std::size_t i = 0; i <= relative.size();) {
    std::size_t j = std::min(relative.find('/', i), relative.size());
    if (relative.substr(i, j - i) == "..") return false;
    i = j + 1;
  }
  char path[PATH_MAX];
  relative.copy(path, relative.size());
  path[relative.size()] = '\0';
  return ::faccessat(fd_, path, F_OK, AT_EACCESS) == 0;
}

}  // namespace vl
