#include "host/foundation/PlistFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "host/foundation/FileOps.h"
#include "host/foundation/PlistCodec.h"

namespace vl {

namespace {

std::mutex observerMutex;
PlistFile::Observer& observer() {
  static PlistFile::Observer o;
  return o;
}

Failure failure(const std::string& path, const std::string& step, const std::string& reason) {
  Failure f{.reason = step + ": " + reason, .path = path};
  std::function<void(const Failure&)> notify;
  {
    std::lock_guard lock(observerMutex);
    notify = observer();
  }
  if (notify) notify(f);
  return f;
}

Failure failure(const std::string& path, const char* step, int err) { return failure(path, step, std::strerror(err)); }

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// What reading the bytes of a file found.
struct Bytes {
  enum Status { Read, Absent, NotReadable, Unusable } status = Absent;
  std::string bytes;  // when Read
  int error = 0;      // errno, when NotReadable
  std::string why;    // when NotReadable or Unusable
};

// Reads a whole regular file. A file that is there but could not be read (an
// I/O error, refused access) is told apart from one whose content is no use (a
// folder, a device, a pipe, which would block a reader forever, or more than
// the codec takes): an update may replace the second, never the first.
// `buffer` is storage to reuse for the bytes.
Bytes readBytes(const std::string& path, std::string buffer = {}) {
  FileOps& ops = FileOps::current();
  int fd = ops.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {Bytes::Absent, {}, 0, {}};
    return {Bytes::NotReadable, {}, errno, std::strerror(errno)};
  }
  struct stat st {};
  Bytes result{Bytes::Read, {}, 0, {}};
  if (ops.fstat(fd, &st) != 0) {
    result = {Bytes::NotReadable, {}, errno, std::strerror(errno)};
  } else if (!S_ISREG(st.st_mode)) {
    result = {Bytes::Unusable, {}, 0, "not a regular file"};
  } else if (static_cast<std::size_t>(st.st_size) > PlistCodec::kMaxBytes) {
    // Valid, maybe, and only beyond what the reader takes: never replaced.
    result = {Bytes::NotReadable, {}, EFBIG, "file too large"};
  } else {
    std::string& bytes = result.bytes;
    bytes = std::move(buffer);
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ops.read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = {Bytes::NotReadable, {}, errno, std::strerror(errno)};
        break;
      }
      if (n == 0) break;  // shrank under us: parse what is there
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  ops.close(fd);
  return result;
}

Result<Dictionary> parse(const std::string& bytes) {
  Result<Value> decoded = PlistCodec::decode(bytes);
  if (!decoded.ok()) return Failure{decoded.reason()};
  if (Dictionary* d = decoded->asDictionary()) return std::move(*d);
  return Failure{"top level is not a dictionary"};
}

// Keeps the file an update is about to replace under a second name: a hard
// link, so the copy is the same file, whatever its size, with its own
// permission bits. Where the file system has no hard links, the bytes are
// copied with the same bits.
void keepUnreadableCopy(const std::string& path, const Bytes& read) {
  char stamp[32];
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  const std::string base = path + ".unreadable-" + stamp;
  FileOps& ops = FileOps::current();
  // Another damaged file kept in the same second gets a name of its own; the
  // same file is kept once.
  struct stat now {}, kept {};
  const bool known = ops.lstat(path.c_str(), &now) == 0;
  std::string copy;
  for (int n = 1; n <= 100; ++n) {
    copy = n == 1 ? base : base + "-" + std::to_string(n);
    if (ops.link(path.c_str(), copy.c_str()) == 0) return;
    if (errno != EEXIST) break;  // no hard links here: the bytes are copied below
    if (known && ops.lstat(copy.c_str(), &kept) == 0 && kept.st_dev == now.st_dev && kept.st_ino == now.st_ino) return;
    if (n == 100) return;
  }
  if (read.status != Bytes::Read) return;
  struct stat st {};
  mode_t mode = ops.stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0600;
  int fd = ops.open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const std::string& bytes = read.bytes;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ops.fchmod(fd, mode);
  ops.fsync(fd);
  ops.close(fd);
}

class FileLock {
 public:
  // A link planted at the lock's name is not followed: opening it with
  // O_CREAT would create whatever file it points to.
  // A lock file this user may only read (left by a run as another user) is
  // locked all the same: flock needs no write access. Anything else that
  // keeps the lock from being taken (no lock file can be made, a folder at
  // its name, a lock refused) is an error, and nothing is written.
  explicit FileLock(const std::string& path) {
    FileOps& ops = FileOps::current();
    const std::string name = path + ".lock";
    fd_ = ops.open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      const int refused = errno;
      fd_ = ops.open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
      // No lock file to fall back on: the reason is what refused making one.
      if (fd_ < 0 && errno == ENOENT) errno = refused;
    }
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    int r;
    while ((r = ops.flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
      error_ = errno;
      ops.close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) {
      FileOps::current().flock(fd_, LOCK_UN);
      FileOps::current().close(fd_);
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Non-zero (an errno) when the lock must not be taken and nothing written.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace

void PlistFile::setFailureObserver(Observer o) {
  std::lock_guard lock(observerMutex);
  observer() = std::move(o);
}

Result<Dictionary> PlistFile::read(const std::string& path) {
  Bytes read = readBytes(path);
  if (read.status == Bytes::Absent) return Failure{.reason = std::strerror(ENOENT), .path = path};
  if (read.status != Bytes::Read) return Failure{.reason = read.why, .path = path};
  Result<Dictionary> parsed = parse(read.bytes);
  if (!parsed.ok()) return Failure{.reason = parsed.reason(), .path = path};
  return parsed;
}

bool PlistFile::isAbsent(const Failure& failure) { return failure.reason == std::strerror(ENOENT); }

std::optional<Value> PlistFile::readEntry(const std::string& path, std::string_view key) {
  // A page reads the whole file once a row: each thread keeps the storage of
  // its last read (up to a size) instead of allocating it anew.
  constexpr std::size_t kKept = 256 * 1024;
  thread_local std::string buffer;
  Bytes read = readBytes(path, std::move(buffer));
  std::optional<Value> value;
  if (read.status == Bytes::Read) value = PlistCodec::decodeEntry(read.bytes, key).value;
  if (read.bytes.capacity() <= kKept) buffer = std::move(read.bytes);
  return value;
}

Status PlistFile::write(const std::string& path, const Dictionary& dictionary) {
  FileLock lock(path);
  if (lock.error()) return failure(path, "lock", lock.error());
  std::optional<std::string> bytes = PlistCodec::encode(Value(dictionary));
  if (!bytes) return failure(path, "encode", "value nested too deep");
  return writeLocked(path, *bytes);
}

Status PlistFile::update(const std::string& path, const std::function<void(Dictionary&)>& change) {
  return edit(path, nullptr, &change);
}

Status PlistFile::setEntry(const std::string& path, std::string_view key, const Value& value) {
  PlistCodec::Changes changes{{std::string(key), value.isNone() ? std::nullopt : std::optional<Value>(value)}};
  return edit(path, &changes, nullptr);
}

// The one write path: `changes` as given, or those `change` makes to the
// dictionary read. Only what changed is written; the rest keeps its bytes.
Status PlistFile::edit(const std::string& path, const PlistCodec::Changes* given,
                       const std::function<void(Dictionary&)>* change) {
  FileLock lock(path);
  if (lock.error()) return failure(path, "lock", lock.error());
  Bytes current = readBytes(path);
  // Entries that could not be read are not known to be gone: writing now
  // would drop them.
  if (current.status == Bytes::NotReadable) return failure(path, "read", current.why);

  // What the file holds, when a change needs it as a dictionary.
  PlistCodec::Refusal refusal = current.status == Bytes::Read ? PlistCodec::Refusal::None : PlistCodec::Refusal::Corrupt;
  std::string why = current.why;
  Dictionary before;
  if (change && current.status == Bytes::Read) {
    PlistCodec::Decoded d = PlistCodec::decodeChecked(current.bytes);
    refusal = d.refusal;
    why = d.reason;
    if (refusal == PlistCodec::Refusal::None) {
      if (Dictionary* dict = d.value.asDictionary())
        before = std::move(*dict);
      else
        refusal = PlistCodec::Refusal::Corrupt;
    }
  }
  if (refusal == PlistCodec::Refusal::Limit) return failure(path, "read", why);

  PlistCodec::Changes changes;
  if (given) {
    changes = *given;
  } else {
    Dictionary after = before;
    (*change)(after);
    for (const auto& [key, value] : before)
      if (!after.count(key)) changes.emplace_back(key, std::nullopt);
    for (const auto& [key, value] : after) {
      auto it = before.find(key);
      if (it == before.end() || !(it->second == value)) changes.emplace_back(key, value);
    }
  }

  if (current.status == Bytes::Read && refusal == PlistCodec::Refusal::None) {
    PlistCodec::Edited edited = PlistCodec::edit(current.bytes, changes);
    if (edited.bytes) return writeLocked(path, *edited.bytes);
    if (edited.refusal == PlistCodec::Refusal::None) return failure(path, "encode", edited.reason);
    if (edited.refusal == PlistCodec::Refusal::Limit) return failure(path, "read", edited.reason);
  }
  // Absent, or there but no dictionary: a new file, the old one kept aside.
  if (current.status != Bytes::Absent) keepUnreadableCopy(path, current);
  Dictionary fresh;
  for (const auto& [key, value] : changes)
    if (value && !value->isNone()) fresh.emplace(key, *value);
  if (fresh.empty() && current.status == Bytes::Absent) return {};  // nothing to store, nothing to make
  std::optional<std::string> bytes = PlistCodec::encode(Value(fresh));
  if (!bytes) return failure(path, "encode", "value nested too deep");
  return writeLocked(path, *bytes);
}

Status PlistFile::writeLocked(const std::string& path, const std::string& bytes) {
  FileOps& ops = FileOps::current();
  // The bits of the file itself, never its set-user-id, set-group-id or
  // sticky bits. A link is replaced by a file, no wider than 0644 or than
  // what it pointed to (a link to a device or a program says nothing about
  // how open settings should be).
  mode_t mode = 0644;
  struct stat st {};
  if (ops.lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return failure(path, "write", EISDIR);
    if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      if (ops.stat(path.c_str(), &target) == 0) mode = 0644 & target.st_mode;
    } else {
      mode = st.st_mode & 0777;
    }
  } else if (errno != ENOENT) {
    return failure(path, "stat", errno);  // the new file could not keep the old one's bits
  }

  // Writers hold the lock, so a temporary file already there was left by a
  // writer that died: it is removed, and temporary files never pile up.
  const std::string folder = folderOf(path);
  const std::string base = path.substr(path.rfind('/') + 1);
  const std::string temp = folder + "/." + base + ".tmp";
  ops.unlink(temp.c_str());
  int fd = ops.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failure(path, "create temporary file", errno);

  auto abandon = [&](const char* step) {
    int err = errno;
    ops.close(fd);
    ops.unlink(temp.c_str());
    return failure(path, step, err);
  };

  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return abandon("write");
    }
    done += static_cast<std::size_t>(n);
  }
  if (ops.fchmod(fd, mode) != 0) return abandon("chmod");
  if (ops.fsync(fd) != 0) return abandon("flush");
  if (ops.close(fd) != 0) {
    int err = errno;
    ops.unlink(temp.c_str());
    return failure(path, "close", err);
  }
  if (ops.rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ops.unlink(temp.c_str());
    return failure(path, "rename", err);
  }
  // The rename is only durable once the folder is flushed; a failure here
  // leaves a whole file in place, so it is not reported as a failed write.
  int dir = ops.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir >= 0) {
    ops.fsync(dir);
    ops.close(dir);
  }
  return {};
}

}  // namespace vl
