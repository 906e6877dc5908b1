#pragma once
// A file a user names to be read whole (a settings file, one to load, a
// script): opened without blocking and taken only when it is a regular file,
// so a FIFO or a device, which may block a reader or never end, is refused
// before a byte is read. Through `FileOps`.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace vl {

struct InputFile {
  enum Status {
    Opened,      // `fd` is open (the caller closes it through FileOps), `size` is its length
    Absent,      // no such file
    NotReadable, // there, but could not be opened or examined: `error`
    NotRegular,  // a folder, a device, a pipe
  } status = Absent;
  int fd = -1;
  std::size_t size = 0;
  int error = 0;
  mode_t mode = 0;  // NotRegular: what it is instead

  static InputFile open(const std::string& path);
  // Reads the opened file's `size` bytes into `bytes` (its storage reused),
  // fewer if it shrank meanwhile; 0, or the errno of a failed read. Leaves
  // `fd` open.
  int readAll(std::string& bytes) const;
  // Why it was not opened, in a few words ("it is a folder, not a regular file", the system's reason).
  std::string why() const;
};

}  // namespace vl
