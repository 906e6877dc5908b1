#include "host/foundation/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "host/foundation/FileOps.h"

namespace vl {

namespace {

constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// The bits a new file takes from what stands at `name`: its own, 0644 for
// none, and for a link no wider than 0644 or than its target (a link to a
// device or a program says nothing about how open a file of ours should be).
// None, with errno set, when a folder stands there or it cannot be looked at.
std::optional<mode_t> bitsFor(const Folder& folder, const std::string& name) {
  FileOps& ops = FileOps::current();
  struct stat st {};
  if (ops.fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return 0644;
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return std::nullopt;
  }
  if (!S_ISLNK(st.st_mode)) return st.st_mode & 0777;
  struct stat target {};
  return mode_t(ops.fstatat(folder.fd(), name.c_str(), &target, 0) == 0 ? 0644 & target.st_mode : 0644);
}

}  // namespace

Failure AtomicFile::failed(const char* step, int error) const {
  return Failure{.reason = std::string(step) + ": " + std::strerror(error), .path = folder_->pathOf(name_)};
}

Failure AtomicFile::abandon(const char* step) {
  const int error = errno;
  FileOps& ops = FileOps::current();
  if (fd_ >= 0) ops.close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ops.unlinkat(folder_->fd(), temp_.c_str(), 0);
  temp_.clear();
  return failed(step, error);
}

Result<AtomicFile> AtomicFile::begin(const Folder& folder, std::string name, const Options& options) {
  FileOps& ops = FileOps::current();
  auto failure = [&](const char* step, const std::string& why) {
    return Failure{.reason = std::string(step) + ": " + why, .path = folder.pathOf(name)};
  };
  // The target's bits are looked at even when given: a folder there is refused before anything is made.
  const std::optional<mode_t> bits = bitsFor(folder, name);
  if (!bits && errno == EISDIR) return failure("write", std::strerror(EISDIR));
  if (!bits && !options.mode) return failure("stat", std::strerror(errno));
  const mode_t mode = options.mode ? *options.mode : *bits;

  if (options.locked) {
    // Every writer holds the lock, so a temporary file already there was left
    // by one that died: it is removed, and temporary files never pile up.
    std::string temp = "." + name + ".tmp";
    ops.unlinkat(folder.fd(), temp.c_str(), 0);
    int fd = ops.openat(folder.fd(), temp.c_str(), kCreate, 0600);
    if (fd < 0) return failure("create temporary file", std::strerror(errno));
    return AtomicFile(folder, std::move(name), std::move(temp), fd, mode, options.durable);
  }
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
                       std::string(options.tag);
    int fd = ops.openat(folder.fd(), temp.c_str(), kCreate, 0600);
    if (fd >= 0) return AtomicFile(folder, std::move(name), std::move(temp), fd, mode, options.durable);
    if (errno != EEXIST) break;
  }
  return failure("create temporary file", std::strerror(errno));
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : folder_(other.folder_),
      name_(std::move(other.name_)),
      temp_(std::exchange(other.temp_, {})),
      fd_(std::exchange(other.fd_, -1)),
      mode_(other.mode_),
      durable_(other.durable_),
      placed_(other.placed_) {}

AtomicFile::~AtomicFile() {
  FileOps& ops = FileOps::current();
  if (fd_ >= 0) ops.close(fd_);
  if (!placed_ && !temp_.empty()) ops.unlinkat(folder_->fd(), temp_.c_str(), 0);
}

Status AtomicFile::append(std::string_view bytes) {
  VL_ASSERT(fd_ >= 0, "append to a file not begun or already finished");
  FileOps& ops = FileOps::current();
  while (!bytes.empty()) {
    ssize_t n = ops.write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return abandon("write");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status AtomicFile::finish() {
  VL_ASSERT(fd_ >= 0, "finish a file not begun or already finished");
  FileOps& ops = FileOps::current();
  if (ops.fchmod(fd_, mode_) != 0) return abandon("chmod");
  if (durable_ && ops.fsync(fd_) != 0) return abandon("flush");
  const int fd = std::exchange(fd_, -1);
  if (ops.close(fd) != 0) return abandon("close");
  return {};
}

Status AtomicFile::commit() {
  VL_ASSERT(fd_ < 0 && !temp_.empty(), "commit a file not finished");
  FileOps& ops = FileOps::current();
  if (ops.renameat(folder_->fd(), temp_.c_str(), folder_->fd(), name_.c_str()) != 0) return abandon("rename");
  placed_ = true;
  // The rename is only durable once the folder is flushed. A failure here
  // leaves the whole new file in place, but a crash may still bring back the
  // old one: the caller is told, in words that say the file was saved.
  if (durable_ && ops.fsync(folder_->fd()) != 0) return failed(kNotFlushed, errno);
  return {};
}

Status AtomicFile::write(const Folder& folder, const std::string& name, std::string_view bytes,
                         const Options& options) {
  VL_TRY_ASSIGN(AtomicFile file, begin(folder, name, options));
  VL_TRY(file.append(bytes));
  VL_TRY(file.finish());
  return file.commit();
}

Status AtomicFile::write(const std::string& path, std::string_view bytes, const Options& options) {
  const std::size_t slash = path.rfind('/');
  const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  auto folder = Folder::openPath(folderPath, false);
  if (!folder.ok()) return Failure{.reason = std::string("open folder: ") + std::strerror(errno), .path = path};
  Status written = write(*folder, path.substr(slash + 1), bytes, options);
  if (written.ok()) return written;
  return Failure{.reason = written.reason(), .path = path};
}

void AtomicFile::removeLeftovers(const Folder& folder, std::string_view tag) {
  auto names = folder.list();
  if (!names.ok()) return;
  // ".<name>.<pid>.<n>.<tag>", as `begin` makes them; nothing else is touched.
  auto isLeftover = [&](std::string_view n) {
    if (n.size() <= tag.size() + 2 || n.front() != '.' || !n.ends_with(tag) || n[n.size() - tag.size() - 1] != '.')
      return false;
    n.remove_suffix(tag.size() + 1);
    for (int field = 0; field < 2; ++field) {
      std::size_t dot = n.rfind('.');
      if (dot == std::string_view::npos || dot + 1 == n.size()) return false;
      for (char c : n.substr(dot + 1))
        if (c < '0' || c > '9') return false;
      n = n.substr(0, dot);
    }
    return n.size() > 1;
  };
  FileOps& ops = FileOps::current();
  for (const std::string& name : *names)
    if (isLeftover(name)) ops.unlinkat(folder.fd(), name.c_str(), 0);  // a folder so named stays
}

}  // namespace vl
