#pragma once
// A property-list dictionary on disk, read whole and written atomically.
//
// Writes: a temporary file (".<name>.tmp") created exclusively in the same
// folder under the lock, written in full, flushed, renamed over the target, then the folder flushed; the target's
// permission bits are kept (0644 for a new file). On any failure the old file
// stays whole and the temporary file is removed.
//
// update() holds an exclusive lock on "<file>.lock" from the read to the
// rename, so two processes changing different keys lose neither change. A file
// that is there but cannot be read as a dictionary is kept aside
// ("<file>.unreadable-<time>", the same file under a second name) before an
// update replaces it; a file that could not be read at all (an I/O error,
// refused access) is not replaced: the update fails. Links planted at the
// temporary file's or the lock's name are never followed.

#include <functional>
#include <optional>
#include <string>

#include "host/foundation/Value.h"

namespace vl {

class PlistFile {
 public:
  enum class ReadStatus { Ok, Absent, Unreadable };
  struct ReadResult {
    ReadStatus status = ReadStatus::Absent;
    Dictionary dictionary;  // empty unless Ok
    std::string error;      // reason, when Unreadable
    bool ok() const { return status == ReadStatus::Ok; }
  };
  struct WriteResult {
    bool ok = true;
    std::string path;
    std::string error;  // "rename: Permission denied", say
  };
  using Observer = std::function<void(const WriteResult&)>;

  static ReadResult read(const std::string& path);
  // One entry of the file: what a reader of a single setting needs, without
  // converting the rest. No value when the file or the entry is absent or unreadable.
  static std::optional<Value> readEntry(const std::string& path, std::string_view key);
  static WriteResult write(const std::string& path, const Dictionary& dictionary);
  // Locks, reads (an absent or unreadable file gives an empty dictionary),
  // lets `change` edit the dictionary, writes, unlocks.
  static WriteResult update(const std::string& path, const std::function<void(Dictionary&)>& change);
  // The same for one entry, the other entries written back as they were read
  // and never converted: what storing a single setting needs.
  static WriteResult setEntry(const std::string& path, std::string_view key, const Value& value);

  // Every failed write, wherever it came from, is reported here: callers that
  // ignore the result (as the pane does) still leave a trace for the host.
  static void setFailureObserver(Observer observer);

 private:
  static WriteResult writeLocked(const std::string& path, const std::string& bytes);
};

}  // namespace vl
