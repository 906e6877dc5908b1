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

// Reads a whole regular file; refuses folders, devices and pipes (a pipe would
// block a reader forever) and anything beyond the codec's size limit.
PlistFile::ReadResult readBytes(const std::string& path, std::string& bytes) {
  FileOps& ops = FileOps::current();
  int fd = ops.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {PlistFile::ReadStatus::Absent, {}, {}};
    return {PlistFile::ReadStatus::Unreadable, {}, std::strerror(errno)};
  }
  struct stat st {};
  PlistFile::ReadResult result{PlistFile::ReadStatus::Ok, {}, {}};
  if (ops.fstat(fd, &st) != 0) {
    result = {PlistFile::ReadStatus::Unreadable, {}, std::strerror(errno)};
  } else if (!S_ISREG(st.st_mode)) {
    result = {PlistFile::ReadStatus::Unreadable, {}, "not a regular file"};
  } else if (static_cast<std::size_t>(st.st_size) > PlistCodec::kMaxBytes) {
    result = {PlistFile::ReadStatus::Unreadable, {}, "file too large"};
  } else {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ops.read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = {PlistFile::ReadStatus::Unreadable, {}, std::strerror(errno)};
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
  PlistCodec::Decoded decoded = PlistCodec::decode(bytes);
  if (!decoded.value) return {PlistFile::ReadStatus::Unreadable, {}, decoded.error};
  if (Dictionary* d = decoded.value->asDictionary())
    return {PlistFile::ReadStatus::Ok, std::move(*d), {}};
  return {PlistFile::ReadStatus::Unreadable, {}, "top level is not a dictionary"};
}

void keepUnreadableCopy(const std::string& path, const std::string& bytes) {
  char stamp[32];
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  std::string copy = path + ".unreadable-" + stamp;
  FileOps& ops = FileOps::current();
  int fd = ops.open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;  // one copy per second is enough; an earlier one stays
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ops.fsync(fd);
  ops.close(fd);
}

class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    FileOps& ops = FileOps::current();
    fd_ = ops.open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;  // a read-only folder: carry on unlocked, the write will say why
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

 private:
  int fd_ = -1;
};

}  // namespace

void PlistFile::setFailureObserver(Observer o) {
  std::lock_guard lock(observerMutex);
  observer() = std::move(o);
}

PlistFile::ReadResult PlistFile::read(const std::string& path) {
  std::string bytes;
  ReadResult r = readBytes(path, bytes);
  if (r.status != ReadStatus::Ok) return r;
  return parse(bytes);
}

std::optional<Value> PlistFile::readEntry(const std::string& path, std::string_view key) {
  std::string bytes;
  if (readBytes(path, bytes).status != ReadStatus::Ok) return std::nullopt;
  return PlistCodec::decodeEntry(bytes, key).value;
}

PlistFile::WriteResult PlistFile::write(const std::string& path, const Dictionary& dictionary) {
  std::optional<std::string> xml = PlistCodec::encodeXml(Value(dictionary));
  if (!xml) return failure(path, "encode", EINVAL);
  FileLock lock(path);
  return writeLocked(path, *xml);
}

PlistFile::WriteResult PlistFile::update(const std::string& path,
                                         const std::function<void(Dictionary&)>& change) {
  FileLock lock(path);
  std::string bytes;
  ReadResult current = readBytes(path, bytes);
  Dictionary dictionary;
  if (current.status == ReadStatus::Ok) {
    ReadResult parsed = parse(bytes);
    if (parsed.ok())
      dictionary = std::move(parsed.dictionary);
    else
      keepUnreadableCopy(path, bytes);
  }
  change(dictionary);
  std::optional<std::string> xml = PlistCodec::encodeXml(Value(dictionary));
  if (!xml) return failure(path, "encode", EINVAL);
  return writeLocked(path, *xml);
}

PlistFile::WriteResult PlistFile::writeLocked(const std::string& path, const std::string& bytes) {
  FileOps& ops = FileOps::current();
  mode_t mode = 0644;
  struct stat st {};
  if (ops.stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return failure(path, "write", EISDIR);
    mode = st.st_mode & 07777;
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
