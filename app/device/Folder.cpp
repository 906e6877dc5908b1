#include "app/device/Folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vl::app {

namespace {

std::string reason(int error) { return std::strerror(error); }

}  // namespace

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

Folder::Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

const char* Folder::kindName(mode_t mode) {
  if (S_ISLNK(mode)) return "a link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device node";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "not a regular file";
}

std::optional<Folder> Folder::openPath(const std::string& path, bool create, std::string& error) {
  std::string partial;
  std::size_t i = 0;
  if (create) {
    while (i <= path.size()) {
      std::size_t j = path.find('/', i);
      if (j == std::string::npos) j = path.size();
      partial = path.substr(0, j);
      if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot create " + partial + ": " + reason(errno);
        return std::nullopt;
      }
      i = j + 1;
    }
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    struct stat st {};
    if (errno == ENOTDIR && ::stat(path.c_str(), &st) == 0)
      error = path + " is not a folder";
    else
      error = "cannot open " + path + ": " + reason(errno);
    return std::nullopt;
  }
  return Folder(fd, path);
}

std::optional<Folder> Folder::openBelow(const std::string& relative, bool create, std::string& error,
                                        std::vector<std::string>* created) const {
  int current = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (current < 0) {
    error = "cannot open " + path_ + ": " + reason(errno);
    return std::nullopt;
  }
  std::string path = path_;
  std::size_t i = 0;
  while (i < relative.size()) {
    std::size_t j = relative.find('/', i);
    if (j == std::string::npos) j = relative.size();
    const std::string part = relative.substr(i, j - i);
    i = j + 1;
    if (part.empty()) continue;
    path += "/" + part;
    if (create && ::mkdirat(current, part.c_str(), 0755) == 0 && created)
      created->push_back(relative.substr(0, j));
    int next = ::openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      int why = errno;
      struct stat st {};
      if (::fstatat(current, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        error = "refusing " + path + ": it is " + kindName(st.st_mode) + ", not a folder";
      else
        error = "cannot open " + path + ": " + reason(why);
      ::close(current);
      return std::nullopt;
    }
    ::close(current);
    current = next;
  }
  return Folder(current, path);
}

bool Folder::stat(const std::string& name, struct stat& st) const {
  return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int Folder::openFile(const std::string& name, std::string& error) const {
  struct stat st {};
  // Looked at first, so a FIFO or device is never opened at all; the open
  // below is non-blocking and checked again in case it was swapped meanwhile.
  if (stat(name, st) && !S_ISREG(st.st_mode)) {
    error = "refusing " + pathOf(name) + ": it is " + kindName(st.st_mode) + ", not a regular file";
    return -1;
  }
  int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + pathOf(name) + ": " + reason(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "refusing " + pathOf(name) + ": it is " + kindName(st.st_mode) + ", not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

bool Folder::list(std::vector<std::string>& names, std::string& error) const {
  int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    error = "cannot read " + path_ + ": " + reason(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  while (dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return true;
}

int Folder::createTemporary(const std::string& name, mode_t mode, std::string& temp, std::string& error) const {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".installing";
    int fd = ::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  error = "cannot write " + pathOf(name) + ": " + reason(errno);
  return -1;
}

}  // namespace vl::app
