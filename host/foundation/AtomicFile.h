#pragma once
// The one way a file is written whole: a temporary file beside the target,
// created exclusively (a link planted at its name is never followed), written,
// given its permission bits, flushed, renamed over the target, and the folder
// flushed. A reader sees the old file or the new one, never part of one, and
// a failure leaves the old file as it was and no temporary file. Every call
// goes through `FileOps`.
//
//   VL_TRY(AtomicFile::write(folder, "notes.plist", bytes, {}));
//
// Writing several files at once, all or none (an install): begin each,
// append, finish, and commit them only when every one finished; one that is
// dropped uncommitted removes its temporary file.
//
// A failure names the target (`path`) and says "<step>: <reason>", the step
// one of "create temporary file", "write", "chmod", "flush", "close",
// "rename", "stat" (the target's bits could not be read) or "open folder".
// One step fails after the new file is in place: the folder's flush, which
// makes the rename last through a crash ("saved, but not flushed: <reason>").

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/foundation/Folder.h"
#include "host/foundation/Result.h"

namespace vl {

class AtomicFile {
 public:
  static constexpr const char* kNotFlushed = "saved, but not flushed";
  // Whether a failure is that one: the new file is in place.
  static bool isNotFlushed(const Failure& failure) {
    return failure.reason.starts_with(std::string(kNotFlushed) + ": ");
  }

  struct Options {
    // The new file's permission bits. None keeps the target's own without
    // set-user-id, set-group-id or sticky bits (0644 for a new file); a link
    // is replaced by a file no wider than 0644 or than what it points to.
    std::optional<mode_t> mode;
    // Whether the caller holds a lock every writer of this target takes: the
    // temporary file is then ".<name>.tmp", and one a writer that died left
    // there is removed first. Otherwise it is ".<name>.<pid>.<n>.<tag>", a
    // name of this writer's own.
    bool locked = false;
    std::string_view tag = "tmp";
    // Whether the file and its folder are flushed to the disk. A file whose
    // loss in a power cut harms nothing (a count only running processes read)
    // is spared the cost.
    bool durable = true;
  };

  // Writes `bytes` as `name` in `folder`.
  static Status write(const Folder& folder, const std::string& name, std::string_view bytes, const Options& options);
  // The same for a path named by the user: links on the way to its folder are followed.
  static Status write(const std::string& path, std::string_view bytes, const Options& options);

  // Starts writing `name`: its temporary file, created exclusively.
  static Result<AtomicFile> begin(const Folder& folder, std::string name, const Options& options);
  Status append(std::string_view bytes);
  // Sets the bits, flushes and closes the temporary file: whole, not yet in place.
  Status finish();
  // Renames the finished file over the target, then flushes the folder.
  Status commit();

  // Removes the temporary files unlocked writers with `tag` left in `folder`.
  // Only safe under a lock every such writer holds: then any found was left
  // by one that died.
  static void removeLeftovers(const Folder& folder, std::string_view tag);

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  const std::string& temporaryName() const { return temp_; }

 private:
  AtomicFile(const Folder& folder, std::string name, std::string temp, int fd, mode_t mode, bool durable)
      : folder_(&folder), name_(std::move(name)), temp_(std::move(temp)), fd_(fd), mode_(mode), durable_(durable) {}
  Failure failed(const char* step, int error) const;
  // Closes and removes the temporary file; the failure of `step` as it was.
  Failure abandon(const char* step);

  const Folder* folder_;
  std::string name_, temp_;
  int fd_ = -1;
  mode_t mode_;
  bool durable_;
  bool placed_ = false;
};

}  // namespace vl
