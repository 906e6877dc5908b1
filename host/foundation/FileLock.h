#pragma once
// An exclusive lock on a lock file in a folder held open, taken by every
// process that changes what the lock guards (a settings file, a device root),
// and released when the lock goes.
//
// A link planted at the lock's name is never followed (opening it to create
// the file would create whatever it points to), and a FIFO or device there
// is never opened in a way that could block. A lock file this user may only
// read (left by a run as another user) is locked all the same: flock needs no
// write access.
//
// A lock another process holds (another user may hold one on a file they can
// only read) is waited for a bounded time, then the take fails saying who
// holds it, when the system tells.

#include <chrono>
#include <string>

#include "host/foundation/Folder.h"
#include "host/foundation/Result.h"

namespace vl {

class FileLock {
 public:
  // What to do when there is no lock file and none can be made (a read-only
  // file system, a folder this user may not write).
  enum class WhenNone {
    Fail,        // nothing may be changed: the reason is what refused making one
    GoUnlocked,  // nobody can change anything there either: no lock is needed
  };

  // The lock on `name` in `folder`. A failure names the lock file (`path`);
  // its reason is the system's, or "it is a FIFO, not a regular file" when
  // something other than a file stands at the name.
  static Result<FileLock> take(const Folder& folder, const std::string& name, WhenNone whenNone);

  // How long a take waits for a lock held elsewhere (real time: the holder is
  // another process, whatever clock this one runs on). Tests set it to zero.
  static constexpr std::chrono::milliseconds kWaitLimit{5000};
  static void setWaitLimit(std::chrono::milliseconds limit);

  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  void release();

  int fd_ = -1;
};

}  // namespace vl
