#pragma once
// The device root's count of notifications posted, kept in a file beside the
// listening sockets, so a listener can tell when posts never reached it (its
// queue was full: the process was stopped or busy).
//
// The count is the root's rather than each poster's: a listener that hears
// from a process for the first time could not tell that process's earlier
// posts it missed from those made before it listened. A poster holds the lock
// from counting its post to having sent it, so every socket receives numbers
// in order, and a listener that holds the lock, has nothing left to read and
// finds the count past the last number it received missed the difference.
//
// A numbered datagram is the name, a NUL and "seq N"; a datagram without
// that tail (from an older poster, or one that could not count) is a name
// with no number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/foundation/FileLock.h"
#include "host/foundation/Folder.h"
#include "host/foundation/Result.h"

namespace vl {

class NotifySequence {
 public:
  static constexpr const char* kFile = "sequence";
  static constexpr const char* kLockName = "sequence.lock";
  // The longest tail a numbered datagram adds to its name.
  static constexpr std::size_t kTailLength = 32;

  // The count of the notifications folder `folder`, locked; none when the
  // lock cannot be taken (the posts then go unnumbered).
  static std::optional<NotifySequence> lock(const Folder& folder);

  // The number of the last post; 0 when none was counted (or the file is not
  // a count: it is started again).
  std::uint64_t current() const;
  // Counts one more post and returns its number.
  Result<std::uint64_t> advance();

  static std::string numbered(std::string_view name, std::uint64_t number);
  struct Datagram {
    std::string name;
    std::optional<std::uint64_t> number;
  };
  static Datagram parse(std::string_view bytes);

 private:
  NotifySequence(const Folder& folder, FileLock lock) : folder_(&folder), lock_(std::move(lock)) {}
  const Folder* folder_;
  FileLock lock_;
};

}  // namespace vl
