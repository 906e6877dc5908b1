/*
 * Opens a path and judges it by fstat on the descriptor rather than the path, so the file examined
 * is the very one read later. Only an Opened result keeps its descriptor, which readAll needs
 * along with the size; why words the other outcomes.
 */
#include "host/foundation/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/foundation/FileOps.h"
#include "host/foundation/Folder.h"

namespace vl {

InputFile InputFile::open(const std::string& path) {
  FileOps& ops = FileOps::current();
  InputFile in;
  const int fd = ops.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) {
    // Returns with the default status, Absent; ENOTDIR covers a/b where a is a plain file.
    if (errno == ENOENT || errno == ENOTDIR) return in;
    in.status = NotReadable;
    in.error = errno;
    return in;
  }
  struct stat st {};
  if (ops.fstat(fd, &st) != 0) {
    in.status = NotReadable;
    // Saved before the close below, which may change errno.
    in.error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    in.status = NotRegular;
    in.mode = st.st_mode;
  } else {
    in.status = Opened;
    in.fd = fd;
    in.size = static_cast<std::size_t>(st.st_size);
    return in;
  }
  ops.close(fd);
  return in;
}

int InputFile::readAll(std::string& bytes) const {
  FileOps& ops = FileOps::current();
  bytes.resize(size);
  std::size_t got = 0;
  // Bounded by the size taken at open, so later growth is not read.
  while (got < bytes.size()) {
    const ssize_t n = ops.read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;  // shrank under us: what is there
    got += static_cast<std::size_t>(n);
  }
  // With size 10 and reads of 6 then 0, this trims to 6; a failed read returns earlier, leaving
  // the full length.
  bytes.resize(got);
  return 0;
}

std::string InputFile::why() const {
  switch (status) {
    case Opened: return {};
    case Absent: return std::strerror(ENOENT);
    case NotReadable: return std::strerror(error);
    case NotRegular: return std::string("it is ") + Folder::kindName(mode) + ", not a regular file";
  }
  return {};
}

}  // namespace vl
