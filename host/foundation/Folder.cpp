/*
 * Opens folders as descriptors and answers questions about the names inside them. `openPath` gives
 * the starting folder and follows links; `openBelow` walks down from it one component at a time
 * and refuses them. Each Folder owns its descriptor and closes it on destruction, while one from
 * `openFile` belongs to the caller. Failures carry a readable message built from errno, which is
 * why errno is copied before further calls can change it.
 */
#include "host/foundation/Folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host/foundation/FileOps.h"

namespace vl {

namespace {

std::string reason(int error) { return std::strerror(error); }

}  // namespace

Folder::~Folder() { close(); }

void Folder::close() {
  if (fd_ >= 0) FileOps::current().close(fd_);
  fd_ = -1;
}

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
Folder::Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    // The folder held until now is closed first, or its descriptor would leak when overwritten.
    close();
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
  FileOps& ops = FileOps::current();
  if (create) {
    for (std::size_t i = 0; i <= path.size();) {
      std::size_t j = std::min(path.find('/', i), path.size());
      const std::string partial = path.substr(0, j);
      // EEXIST is no failure here: most prefixes of a path are usually there already. If something
      // other than a folder stands at one, a later step fails on it.
      if (!partial.empty() && ops.mkdirat(AT_FDCWD, partial.c_str(), 0755) != 0 && errno != EEXIST) {
        const int why = errno;
        Failure failed{"cannot create " + partial + ": " + reason(why)};
        // Building the message may have changed errno, which callers are promised.
        errno = why;
        return failed;
      }
      i = j + 1;
    }
  }
  int fd = ops.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) {
    const int why = errno;
    struct stat st {};
    // ENOTDIR also comes when a parent of the path is a file. Only when the path itself can be
    // examined is it the thing that is not a folder.
    const bool file = why == ENOTDIR && ops.fstatat(AT_FDCWD, path.c_str(), &st, 0) == 0;
    errno = why;
    if (file) return Failure{path + " is not a folder"};
    return Failure{"cannot open " + path + ": " + reason(why)};
  }
  return Folder(fd, path);
}

Result<Folder> Folder::openBelow(const std::string& relative, bool create, std::vector<std::string>* created) const {
  FileOps& ops = FileOps::current();
  // A second descriptor on this same folder, because the walk closes `current` at each step and
  // must leave `fd_` open. An empty `relative` simply returns this one.
  int current = ops.openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (current < 0) return Failure{"cannot open " + path_ + ": " + reason(errno)};
  std::string path = path_;
  std::size_t i = 0;
  while (i < relative.size()) {
    std::size_t j = std::min(relative.find('/', i), relative.size());
    const std::string part = relative.substr(i, j - i);
    i = j + 1;
    if (part.empty()) continue;
    path += "/" + part;
    // A failed mkdirat is not reported here: the open below succeeds if the folder was already
    // there, and otherwise gives the reason. Only folders really made are recorded, so "a/b" with
    // "a" present adds just "a/b".
    if (create && ops.mkdirat(current, part.c_str(), 0755) == 0 && created) created->push_back(relative.substr(0, j));
    // O_NOFOLLOW covers only the last component of a name, which is why the path is opened piece
    // by piece.
    int next = ops.openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (next < 0) {
      // Saved before fstatat and close, either of which may overwrite it.
      int why = errno;
      struct stat st {};
      const bool other = ops.fstatat(current, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode);
      ops.close(current);
      if (other) return Failure{"refusing " + path + ": it is " + kindName(st.st_mode) + ", not a folder"};
      return Failure{"cannot open " + path + ": " + reason(why)};
    }
    ops.close(current);
    current = next;
  }
  return Folder(current, path);
}

bool Folder::stat(const std::string& name, struct stat& st) const {
  return FileOps::current().fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// An access check walks the path as a stat does but fetches no attributes,
// and the path is copied to the stack: a themes scan makes one per theme.
bool Folder::exists(std::string_view relative) const {
  // The size limit leaves room for the terminating zero in the buffer below. A leading "/" is
  // refused because faccessat would then ignore `fd_`.
  if (fd_ < 0 || relative.empty() || relative.front() == '/' || relative.size() >= PATH_MAX) return false;
  for (std::size_t i = 0; i <= relative.size();) {
    std::size_t j = std::min(relative.find('/', i), relative.size());
    // Whole components are compared, so a name such as "a..b" is still allowed.
    if (relative.substr(i, j - i) == "..") return false;
    i = j + 1;
  }
  char path[PATH_MAX];
  relative.copy(path, relative.size());
  path[relative.size()] = '\0';
  // AT_EACCESS asks with the effective user, the one an open would be judged by.
  return FileOps::current().faccessat(fd_, path, F_OK, AT_EACCESS) == 0;
}

Result<int> Folder::openFile(const std::string& name) const {
  FileOps& ops = FileOps::current();
  struct stat st {};
  // Looked at first, so a FIFO or device is never opened at all; the open
  // below is non-blocking and checked again in case it was swapped meanwhile.
  if (stat(name, st) && !S_ISREG(st.st_mode))
    return Failure{"refusing " + pathOf(name) + ": it is " + kindName(st.st_mode) + ", not a regular file"};
  // A missing name gets past the check above and fails here with ENOENT, so it reads as "cannot
  // read", not "refusing".
  int fd = ops.openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return Failure{"cannot read " + pathOf(name) + ": " + reason(errno)};
  if (ops.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ops.close(fd);
    return Failure{"refusing " + pathOf(name) + ": it is " + kindName(st.st_mode) + ", not a regular file"};
  }
  return fd;
}

Result<std::vector<std::string>> Folder::list() const {
  FileOps& ops = FileOps::current();
  // Read through a copy of a descriptor of its own, which the listing closes:
  // every descriptor the file layer opens it also closes.
  int fd = fd_ < 0 ? -1 : ops.openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  int copy = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  // Taken before the close below can change errno; with no folder open no call was made, so EBADF
  // is supplied.
  const int why = fd_ < 0 ? EBADF : errno;
  if (fd >= 0) ops.close(fd);
  DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
  if (!dir) {
    // fdopendir takes over the descriptor only when it succeeds; after a failure it is still ours
    // to close.
    if (copy >= 0) ::close(copy);
    return Failure{"cannot read " + path_ + ": " + reason(why)};
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vl
