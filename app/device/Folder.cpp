/*
 * Works on directories through an open descriptor, so later lookups stay with the directory that
 * was opened even if its path is renamed. openPath turns a path into a Folder and follows links;
 * openBelow walks down from a Folder one part at a time and refuses them. Listing, opening and
 * temporary files then work on names relative to that descriptor. Each Folder owns its descriptor,
 * while path_ is used here for messages and for the paths of Folders opened below.
 */
#include "app/device/Folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace vl::app {

namespace {

std::string reason(int error) { return std::strerror(error); }

}  // namespace

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

// Leaves -1 in the source, so its destructor closes nothing and the descriptor keeps a single
// owner.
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
  if (S_ISREG(mode)) return "a file";
  return "something else";
}

Result<Folder> Folder::openPath(const std::string& path, bool create) {
  std::string partial;
  std::size_t i = 0;
  if (create) {
    // Makes each prefix in turn: "/a/b" gives "", skipped, then "/a" and "/a/b". EEXIST is let
    // through even when a file stands there, because O_DIRECTORY below rejects that.
    while (i <= path.size()) {
      std::size_t j = path.find('/', i);
      if (j == std::string::npos) j = path.size();
      partial = path.substr(0, j);
      if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
        return Failure{"cannot create " + partial + ": " + reason(errno)};
      i = j + 1;
    }
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // Saved first, since the stat below may overwrite errno.
    const int why = errno;
    struct stat st {};
    if (why == ENOTDIR && ::stat(path.c_str(), &st) == 0) return Failure{path + " is not a folder"};
    return Failure{"cannot open " + path + ": " + reason(why)};
  }
  return Folder(fd, path);
}

Result<Folder> Folder::openBelow(const std::string& relative, bool create, std::vector<std::string>* created) const {
  // A duplicate, because the walk closes each level as it steps down and fd_ must stay open. An
  // empty relative path returns this duplicate.
  int current = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (current < 0) return Failure{"cannot open " + path_ + ": " + reason(errno)};
  std::string path = path_;
  std::size_t i = 0;
  while (i < relative.size()) {
    std::size_t j = relative.find('/', i);
    if (j == std::string::npos) j = relative.size();
    const std::string part = relative.substr(i, j - i);
    i = j + 1;
    if (part.empty()) continue;
    path += "/" + part;
    // A failed mkdirat is left to the openat below, since a folder already there is the ordinary
    // case. For "a/b" with only "a" present, created gets "a/b".
    if (create && ::mkdirat(current, part.c_str(), 0755) == 0 && created)
      created->push_back(relative.substr(0, j));
    // O_NOFOLLOW covers only the last component of a path, so opening one part at a time is what
    // applies it to every level.
    int next = ::openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      int why = errno;
      struct stat st {};
      const bool other = ::fstatat(current, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode);
      ::close(current);
      if (other) return Failure{"refusing " + path + ": it is " + kindName(st.st_mode) + ", not a folder"};
      return Failure{"cannot open " + path + ": " + reason(why)};
    }
    ::close(current);
    current = next;
  }
  return Folder(current, path);
}

bool Folder::stat(const std::string& name, struct stat& st) const {
  return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// On success the caller owns the descriptor and must close it.
Result<int> Folder::openFile(const std::string& name) const {
  struct stat st {};
  // Looked at first, so a FIFO or device is never opened at all; the open
  // below is non-blocking and checked again in case it was swapped meanwhile.
  if (stat(name, st) && !S_ISREG(st.st_mode))
    return Failure{"refusing " + pathOf(name) + ": it is " + kindName(st.st_mode) + ", not a regular file"};
  int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failure{"cannot read " + pathOf(name) + ": " + reason(errno)};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failure{"refusing " + pathOf(name) + ": it is " + kindName(st.st_mode) + ", not a regular file"};
  }
  return fd;
}

Result<std::vector<std::string>> Folder::list() const {
  // Opened afresh, since a duplicate of fd_ would share its read position between listings, and
  // closedir closes the descriptor it was given.
  int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    const int why = errno;
    if (fd >= 0) ::close(fd);
    return Failure{"cannot read " + path_ + ": " + reason(why)};
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  ::closedir(dir);
  // readdir promises no order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// The pid and a process-wide counter keep names apart: "a" in process 42 may give
// ".a.42.0.installing". O_EXCL refuses a name already taken, and the next number is tried, up to
// 100 times; another error ends the loop at once. The caller takes over both the descriptor and
// the file.
Result<Folder::Temporary> Folder::createTemporary(const std::string& name, mode_t mode) const {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".installing";
    int fd = ::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return Temporary{fd, std::move(temp)};
    if (errno != EEXIST) break;
  }
  return Failure{"cannot write " + pathOf(name) + ": " + reason(errno)};
}

// Does not check whether the pid in a name is still running, so call it only while nobody else is
// writing temporaries here. An unreadable folder is silently left alone.
void Folder::removeTemporaries() const {
  int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    if (fd >= 0) ::close(fd);
    return;
  }
  // ".<name>.<pid>.<n>.installing", as made above; nothing else is touched.
  auto isTemporary = [](std::string_view n) {
    constexpr std::string_view kEnd = ".installing";
    if (n.size() <= kEnd.size() + 1 || n.front() != '.' || !n.ends_with(kEnd)) return false;
    n.remove_suffix(kEnd.size());
    // Strips the counter, then the pid, from the end, so the name itself may hold dots:
    // ".a.b.42.0" becomes ".a.b.42", then ".a.b". An empty or non-digit field means the file is
    // not ours.
    for (int field = 0; field < 2; ++field) {
      std::size_t dot = n.rfind('.');
      if (dot == std::string_view::npos || dot + 1 == n.size()) return false;
      for (char c : n.substr(dot + 1))
        if (c < '0' || c > '9') return false;
      n = n.substr(0, dot);
    }
    // Something must remain after the leading dot: "..42.0.installing" comes down to "." and is
    // refused.
    return n.size() > 1;
  };
  // Collected first, so that entries are not removed while readdir is still walking the directory.
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(dir))
    if (isTemporary(e->d_name)) stale.emplace_back(e->d_name);
  for (const std::string& name : stale) ::unlinkat(fd_, name.c_str(), 0);  // a folder so named stays
  ::closedir(dir);
}

}  // namespace vl::app
