#pragma once
// A property-list dictionary on disk, read whole and written atomically.
//
// Writes: a temporary file (".<name>.tmp") created exclusively in the same
// folder under the lock, written in full, flushed, renamed over the target, then the folder flushed; the target's
// permission bits are kept without set-user-id, set-group-id or sticky bits
// (0644 for a new file; a link is replaced by a file no wider than 0644 or
// its target). On any failure the old file stays whole and the temporary file is removed.
// Nothing is written that the reader would refuse for its size: XML past it
// is written in binary instead, and a list too large for either form is not
// written, the failure naming the limit.
//
// Every write holds an exclusive lock on "<file>.lock" from the read to the
// rename, so two processes changing different keys lose neither change; a
// write that cannot take the lock writes nothing and fails. A file
// that is there but cannot be read as a dictionary is kept aside
// ("<file>.unreadable-<time>", the same file under a second name) before an
// update replaces it, and the set-aside observer is told; a file that could
// not be read at all (an I/O error, refused access) is not replaced: the
// update fails. Nor is one beyond the reader's limits, unless the update is
// meant to replace the whole file (`PastLimits::SetAside`): then it is kept
// aside as a damaged one is. Links planted at the temporary file's or the
// lock's name are never followed.

#include <functional>
#include <optional>
#include <string>

#include "host/foundation/PlistCodec.h"
#include "host/foundation/Result.h"
#include "host/foundation/Value.h"

namespace vl {

class PlistFile {
 public:
  using Observer = std::function<void(const Failure&)>;
  // A file kept aside before a write replaced it: the file (`path`), the name
  // it is kept under (a path in the same folder) and why it was not read.
  struct SetAside {
    std::string path, keptAs, why;
  };
  using SetAsideObserver = std::function<void(const SetAside&)>;
  // A write that replaced the file (`path`): each key it set (a value) or
  // removed (none), as the write was asked, whether or not the value was new.
  struct Written {
    std::string path;
    PlistCodec::Changes changes;
  };
  using WriteObserver = std::function<void(const Written&)>;
  // What a write does with a file past the reader's limits.
  enum class PastLimits { Refuse, SetAside };
  // How a failed write's reason starts when the file is past the reader's
  // limits: "read: past the reader's limit of 512 levels".
  static constexpr const char* kPastLimits = "past the reader's limit";

  // The dictionary in the file. A failure's reason says why: "No such file or
  // directory" when there is none, else what was wrong with it.
  static Result<Dictionary> read(const std::string& path);
  // Whether a failed read found no file at all.
  static bool isAbsent(const Failure& failure);
  // One entry of the file: what a reader of a single setting needs, without
  // converting the rest. No value when the file or the entry is absent or unreadable.
  // Each thread keeps what it read of the last file while that stays the same
  // file (inode, size and times) and this process writes none: a page reading
  // a large file a row at a time parses it once.
  static std::optional<Value> readEntry(const std::string& path, std::string_view key);
  // Replaces the file with `dictionary` (XML, or binary when XML cannot hold it).
  static Status write(const std::string& path, const Dictionary& dictionary);
  // Locks, reads (an absent or corrupt file gives an empty dictionary), lets
  // `change` edit the dictionary, then writes what it changed and nothing
  // else: entries it left alone keep their bytes, however they read.
  // `pastLimits` says whether a file past the reader's limits is set aside
  // (a write that replaces the whole file on purpose) or the write refused.
  static Status update(const std::string& path, const std::function<void(Dictionary&)>& change,
                       PastLimits pastLimits = PastLimits::Refuse);
  // The same for one entry (no value removes it), without converting the others.
  static Status setEntry(const std::string& path, std::string_view key, const Value& value);

  // Every failed write, wherever it came from, is reported here: callers that
  // ignore the result (as the pane does) still leave a trace for the host.
  // A failure names the file (`path`) and says "<step>: <reason>".
  static void setFailureObserver(Observer observer);
  // Every file kept aside before a write replaced it is reported here, once.
  static void setSetAsideObserver(SetAsideObserver observer);
  // Every write that replaced a file is reported here, once, after the rename
  // (one whose folder flush then failed too: the file is in place), so a host
  // can say what it wrote whoever wrote it.
  static void setWriteObserver(WriteObserver observer);
  // Whether a failed write refused a file past the reader's limits.
  static bool isPastLimits(const Failure& failure);

 private:
  static Status edit(const std::string& path, const PlistCodec::Changes* changes,
                     const std::function<void(Dictionary&)>* change, PastLimits pastLimits);
  static Status writeLocked(const std::string& path, const std::string& bytes);
};

}  // namespace vl
