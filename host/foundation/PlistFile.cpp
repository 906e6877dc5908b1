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

PlistFile::WriteResult failure(const std::string& path, const char* step, int err) {
  PlistFile::WriteResult r{false, path, std::string(step) + ": " + std::strerror(err)};
  std::function<void(const PlistFile::WriteResult&)> notify;
  {
    std::lock_guard lock(observerMutex);
    notify = observer();
  }
  if (notify) notify(r);
  return r;
}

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
    result = {Bytes::Unusable, {}, 0, "file too large"};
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

PlistFile::ReadResult parse(const std::string& bytes) {
  Result<Value> decoded = PlistCodec::decode(bytes);
  if (!decoded.ok()) return {PlistFile::ReadStatus::Unreadable, {}, decoded.reason()};
  if (Dictionary* d = decoded->asDictionary())
    return {PlistFile::ReadStatus::Ok, std::move(*d), {}};
  return {PlistFile::ReadStatus::Unreadable, {}, "top level is not a dictionary"};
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
  std::string copy = path + ".unreadable-" + stamp;
  FileOps& ops = FileOps::current();
  if (ops.link(path.c_str(), copy.c_str()) == 0 || errno == EEXIST) return;  // one copy per second is enough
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
  explicit FileLock(const std::string& path) {
    FileOps& ops = FileOps::current();
    fd_ = ops.open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) {
      // A read-only folder: carry on unlocked, the write will say why.
      if (errno == ELOOP) error_ = errno;
      return;
    }
    while (ops.flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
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

PlistFile::ReadResult PlistFile::read(const std::string& path) {
  Bytes read = readBytes(path);
  if (read.status == Bytes::Absent) return {ReadStatus::Absent, {}, {}};
  if (read.status != Bytes::Read) return {ReadStatus::Unreadable, {}, read.why};
  return parse(read.bytes);
}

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

PlistFile::WriteResult PlistFile::write(const std::string& path, const Dictionary& dictionary) {
  std::optional<std::string> xml = PlistCodec::encodeXml(Value(dictionary));
  if (!xml) return failure(path, "encode", EINVAL);
  FileLock lock(path);
  if (lock.error()) return failure(path, "lock", lock.error());
  return writeLocked(path, *xml);
}

PlistFile::WriteResult PlistFile::update(const std::string& path,
                                         const std::function<void(Dictionary&)>& change) {
  FileLock lock(path);
  if (lock.error()) return failure(path, "lock", lock.error());
  Bytes current = readBytes(path);
  // Entries that could not be read are not known to be gone: writing now
  // would drop them.
  if (current.status == Bytes::NotReadable) return failure(path, "read", current.error);
  Dictionary dictionary;
  if (current.status != Bytes::Absent) {
    ReadResult parsed = current.status == Bytes::Read ? parse(current.bytes) : ReadResult{};
    if (parsed.ok())
      dictionary = std::move(parsed.dictionary);
    else
      keepUnreadableCopy(path, current);
  }
  change(dictionary);
  std::optional<std::string> xml = PlistCodec::encodeXml(Value(dictionary));
  if (!xml) return failure(path, "encode", EINVAL);
  return writeLocked(path, *xml);
}

PlistFile::WriteResult PlistFile::setEntry(const std::string& path, std::string_view key, const Value& value) {
  FileLock lock(path);
  if (lock.error()) return failure(path, "lock", lock.error());
  Bytes current = readBytes(path);
  if (current.status == Bytes::NotReadable) return failure(path, "read", current.error);
  PlistCodec::Edited edited;
  if (current.status == Bytes::Read) edited = PlistCodec::setEntry(current.bytes, key, value);
  if (!edited.readable) {
    if (current.status != Bytes::Absent) keepUnreadableCopy(path, current);
    edited.xml = PlistCodec::encodeXml(Value(Dictionary{{std::string(key), value}}));
  }
  if (!edited.xml) return failure(path, "encode", EINVAL);
  return writeLocked(path, *edited.xml);
}

PlistFile::WriteResult PlistFile::writeLocked(const std::string& path, const std::string& bytes) {
  FileOps& ops = FileOps::current();
  mode_t mode = 0644;
  struct stat st {};
  if (ops.stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return failure(path, "write", EISDIR);
    mode = st.st_mode & 07777;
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
  return {true, path, {}};
}

}  // namespace vl
