#include "host/foundation/PlistFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "host/foundation/AtomicFile.h"
#include "host/foundation/Clock.h"
#include "host/foundation/FileLock.h"
#include "host/foundation/FileOps.h"
#include "host/foundation/Folder.h"
#include "host/foundation/InputFile.h"
#include "host/foundation/PlistCodec.h"

namespace vl {

namespace {

std::mutex observerMutex;
// Whole-file writes this process made: what `readEntry` keeps is taken again after one.
std::atomic<std::uint64_t> writesMade{0};
PlistFile::Observer& observer() {
  static PlistFile::Observer o;
  return o;
}
PlistFile::SetAsideObserver& setAsideObserver() {
  static PlistFile::SetAsideObserver o;
  return o;
}

PlistFile::WriteObserver& writeObserver() {
  static PlistFile::WriteObserver o;
  return o;
}

void reportSetAside(const PlistFile::SetAside& kept) {
  PlistFile::SetAsideObserver notify;
  {
    std::lock_guard lock(observerMutex);
    notify = setAsideObserver();
  }
  if (notify) notify(kept);
}

void reportWritten(const std::string& path, const PlistCodec::Changes& changes) {
  PlistFile::WriteObserver notify;
  {
    std::lock_guard lock(observerMutex);
    notify = writeObserver();
  }
  if (notify) notify({.path = path, .changes = changes});
}

// Every failed write goes out through here, to the observer.
Failure reported(Failure f) {
  std::function<void(const Failure&)> notify;
  {
    std::lock_guard lock(observerMutex);
    notify = observer();
  }
  if (notify) notify(f);
  return f;
}

Failure failure(const std::string& path, const std::string& step, const std::string& reason) {
  return reported(Failure{.reason = step + ": " + reason, .path = path});
}

// The settings file's folder, held open, and the lock every writer of the file
// holds from its read to its rename.
struct Locked {
  Folder folder;
  std::string name;
  FileLock lock;
};

Result<Locked> lockFor(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  Locked locked{.name = path.substr(slash + 1)};
  auto folder = Folder::openPath(folderPath, false);
  if (!folder.ok()) return failure(path, "lock", std::strerror(errno));
  locked.folder = std::move(folder).value();
  auto lock = FileLock::take(locked.folder, locked.name + ".lock", FileLock::WhenNone::Fail);
  if (!lock.ok()) return failure(path, "lock", lock.reason());
  locked.lock = std::move(lock).value();
  return locked;
}

// What reading the bytes of a file found.
struct Bytes {
  enum Status { Read, Absent, NotReadable, Unusable, TooLarge } status = Absent;
  std::string bytes;  // when Read
  int error = 0;      // errno, when NotReadable
  std::string why;    // when NotReadable, Unusable or TooLarge
};

// Reads a whole regular file. A file that is there but could not be read (an
// I/O error, refused access) is told apart from one whose content is no use (a
// folder, a device, a pipe, which would block a reader forever) and from one
// past the codec's size: an update may replace the second, and the third when
// the whole file is being replaced on purpose, never the first.
// `buffer` is storage to reuse for the bytes.
Bytes readBytes(const std::string& path, std::string buffer = {}) {
  InputFile in = InputFile::open(path);
  switch (in.status) {
    case InputFile::Absent: return {Bytes::Absent, {}, 0, {}};
    case InputFile::NotReadable: return {Bytes::NotReadable, {}, in.error, in.why()};
    case InputFile::NotRegular: return {Bytes::Unusable, {}, 0, in.why()};
    case InputFile::Opened: break;
  }
  FileOps& ops = FileOps::current();
  Bytes result{Bytes::Read, {}, 0, {}};
  if (in.size > PlistCodec::kMaxBytes) {
    // Valid, maybe, and only beyond what the reader takes.
    result = {Bytes::TooLarge, {}, EFBIG, "file too large"};
  } else {
    result.bytes = std::move(buffer);
    if (const int error = in.readAll(result.bytes)) result = {Bytes::NotReadable, {}, error, std::strerror(error)};
  }
  ops.close(in.fd);
  return result;
}

// A list the reader refuses for its limits, said with the limit it passed.
std::string limitPassed(const std::string& why) {
  if (why.find("deep") != std::string::npos)
    return std::string(PlistFile::kPastLimits) + " of " + std::to_string(PlistCodec::kMaxDepth) + " levels";
  if (why.find("large") != std::string::npos)
    return std::string(PlistFile::kPastLimits) + " of " + std::to_string(PlistCodec::kMaxBytes >> 20) + " MiB";
  return std::string(PlistFile::kPastLimits) + "s (" + why + ")";
}

Result<Dictionary> parse(const std::string& bytes) {
  PlistCodec::Decoded decoded = PlistCodec::decodeChecked(bytes);
  // A broken list is said as one, with where and why; a list past the reader's limits by the limit.
  if (decoded.refusal == PlistCodec::Refusal::Corrupt) return Failure{"not a property list: " + decoded.reason};
  if (decoded.refusal != PlistCodec::Refusal::None) return Failure{decoded.reason};
  if (Dictionary* d = decoded.value.asDictionary()) return std::move(*d);
  return Failure{"top level is not a dictionary"};
}

// Keeps the file an update is about to replace under a second name: a hard
// link, so the copy is the same file, whatever its size, with its own
// permission bits. Where the file system has no hard links, the bytes are
// written whole to the copy with the same bits. When no copy could be kept,
// the file is the user's only copy: the caller must not replace it. The
// copy's name; none when a folder stands there (the write refuses it).
Result<std::string> keepUnreadableCopy(const Locked& at, const Bytes& read) {
  char stamp[32];
  std::time_t t = static_cast<std::time_t>(Clock::current().wallMicros() / 1'000'000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  const std::string base = at.name + ".unreadable-" + stamp;
  FileOps& ops = FileOps::current();
  const int dir = at.folder.fd();
  // Another damaged file kept in the same second gets a name of its own; the
  // same file is kept once.
  struct stat now {}, kept {};
  const bool known = ops.fstatat(dir, at.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (known && S_ISDIR(now.st_mode)) return std::string();  // a folder is never replaced: the write refuses it
  std::string copy;
  int why = EEXIST;
  for (int n = 1; n <= 100 && why == EEXIST; ++n) {
    copy = n == 1 ? base : base + "-" + std::to_string(n);
    if (ops.linkat(dir, at.name.c_str(), dir, copy.c_str(), 0) == 0) return copy;
    why = errno;
    if (why == EEXIST && known && ops.fstatat(dir, copy.c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0 &&
        kept.st_dev == now.st_dev && kept.st_ino == now.st_ino)
      return copy;
  }
  // Every name taken, or no hard link made: the bytes are copied, if they could be read.
  if (why == EEXIST || read.status != Bytes::Read) return Failure{std::strerror(why)};
  struct stat st {};
  const mode_t mode = ops.fstatat(dir, at.name.c_str(), &st, 0) == 0 ? st.st_mode & 0777 : 0600;
  VL_TRY(AtomicFile::write(at.folder, copy, read.bytes, {.mode = mode, .locked = true}));
  return copy;
}

// The reader takes no file past its size: what XML makes larger is written
// in binary when that fits, else not at all, with the limit named. `whole`
// gives the dictionary the bytes hold (no value when it cannot), made only when needed.
Result<std::string> withinReach(const std::string& path, std::string bytes, const std::function<Value()>& whole) {
  if (bytes.size() <= PlistCodec::kMaxBytes) return bytes;
  if (PlistCodec::formOf(bytes) == PlistCodec::Form::Xml) {
    bytes.clear();
    bytes.shrink_to_fit();
    const Value value = whole();
    if (value.asDictionary() && PlistCodec::binaryHolds(value)) {
      std::string binary = PlistCodec::encodeBinary(value);
      if (binary.size() <= PlistCodec::kMaxBytes) return binary;
    }
  }
  return failure(path, "write", "the file would be " + std::string(PlistFile::kPastLimits) + " of " +
                                    std::to_string(PlistCodec::kMaxBytes >> 20) + " MiB");
}

// The file's own bits are kept; a link is replaced by a file of its own.
Status replaceFile(const Locked& locked, const std::string& path, const std::string& bytes) {
  ++writesMade;  // what readers of single entries kept of any file may be stale
  Status written = AtomicFile::write(locked.folder, locked.name, bytes, {.locked = true});
  if (written.ok()) return written;
  return reported(Failure{.reason = written.reason(), .path = path});
}

// A replacement that put the new file in place is told to the write observer.
Status toldWritten(Status replaced, const std::string& path, const PlistCodec::Changes& changes) {
  if (replaced.ok() || AtomicFile::isNotFlushed(replaced.failure())) reportWritten(path, changes);
  return replaced;
}

}  // namespace

void PlistFile::setFailureObserver(Observer o) {
  std::lock_guard lock(observerMutex);
  observer() = std::move(o);
}

void PlistFile::setSetAsideObserver(SetAsideObserver o) {
  std::lock_guard lock(observerMutex);
  setAsideObserver() = std::move(o);
}

void PlistFile::setWriteObserver(WriteObserver o) {
  std::lock_guard lock(observerMutex);
  writeObserver() = std::move(o);
}

bool PlistFile::isPastLimits(const Failure& failure) {
  return failure.reason.starts_with(std::string("read: ") + kPastLimits);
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
  // A page reads the file once a row, and a command may open every page: each
  // thread keeps what it read of the last file for as long as that stays the
  // same file (its inode, size and times) and no write of this process has
  // been made since, so a large file is parsed once, not once a row.
  struct Kept {
    std::string path;
    struct stat st {};
    std::uint64_t writes = 0;
    std::optional<Dictionary> entries;  // none: not a dictionary the reader takes
  };
  thread_local std::optional<Kept> kept;
  InputFile in = InputFile::open(path);
  if (in.status != InputFile::Opened) return std::nullopt;
  FileOps& ops = FileOps::current();
  struct stat st {};
  const bool known = ops.fstat(in.fd, &st) == 0;
  auto same = [&](const Kept& k) {
    return k.path == path && k.writes == writesMade.load() && k.st.st_dev == st.st_dev && k.st.st_ino == st.st_ino &&
           k.st.st_size == st.st_size && k.st.st_mtim.tv_sec == st.st_mtim.tv_sec &&
           k.st.st_mtim.tv_nsec == st.st_mtim.tv_nsec && k.st.st_ctim.tv_sec == st.st_ctim.tv_sec &&
           k.st.st_ctim.tv_nsec == st.st_ctim.tv_nsec;
  };
  if (!known || !kept || !same(*kept)) {
    kept.reset();
    const std::uint64_t writes = writesMade.load();
    // The bytes of the very file just examined, through the same descriptor.
    std::string bytes;
    const bool read = in.size <= PlistCodec::kMaxBytes && in.readAll(bytes) == 0;
    ops.close(in.fd);
    if (!read) return std::nullopt;
    PlistCodec::Decoded d = PlistCodec::decodeChecked(bytes);
    bytes = {};
    std::optional<Dictionary> entries;
    if (Dictionary* dict = d.value.asDictionary(); dict && d.refusal == PlistCodec::Refusal::None)
      entries = std::move(*dict);
    if (!known) {
      if (!entries) return std::nullopt;
      auto it = entries->find(key);
      return it == entries->end() ? std::nullopt : PlistCodec::asEntry(it->second);
    }
    kept = Kept{path, st, writes, std::move(entries)};
  } else {
    ops.close(in.fd);
  }
  if (!kept->entries) return std::nullopt;
  auto it = kept->entries->find(key);
  if (it == kept->entries->end()) return std::nullopt;
  return PlistCodec::asEntry(it->second);
}

Status PlistFile::write(const std::string& path, const Dictionary& dictionary) {
  VL_TRY_ASSIGN(const Locked locked, lockFor(path));
  std::optional<std::string> bytes = PlistCodec::encode(Value(dictionary));
  if (!bytes) return failure(path, "encode", "value nested too deep, or held by neither form");
  VL_TRY_ASSIGN(std::string fitted, withinReach(path, std::move(*bytes), [&] { return Value(dictionary); }));
  return replaceFile(locked, path, fitted);
}

Status PlistFile::update(const std::string& path, const std::function<void(Dictionary&)>& change,
                         PastLimits pastLimits) {
  return edit(path, nullptr, &change, pastLimits);
}

Status PlistFile::setEntry(const std::string& path, std::string_view key, const Value& value) {
  PlistCodec::Changes changes{{std::string(key), value.isNone() ? std::nullopt : std::optional<Value>(value)}};
  return edit(path, &changes, nullptr, PastLimits::Refuse);
}

// The one write path: `changes` as given, or those `change` makes to the
// dictionary read. Only what changed is written; the rest keeps its bytes.
Status PlistFile::edit(const std::string& path, const PlistCodec::Changes* given,
                       const std::function<void(Dictionary&)>* change, PastLimits pastLimits) {
  VL_TRY_ASSIGN(const Locked locked, lockFor(path));
  Bytes current = readBytes(path);
  // Entries that could not be read are not known to be gone: writing now
  // would drop them.
  if (current.status == Bytes::NotReadable) return failure(path, "read", current.why);
  // A file past the reader's limits may well be valid: it is replaced only by
  // a write meant to replace it whole, and then kept aside as a damaged one is.
  const bool replacePastLimits = pastLimits == PastLimits::SetAside;
  if (current.status == Bytes::TooLarge && !replacePastLimits) return failure(path, "read", limitPassed(current.why));
  if (current.status == Bytes::TooLarge) current.why = limitPassed(current.why);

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
        refusal = PlistCodec::Refusal::Corrupt, why = "top level is not a dictionary";
    }
  }
  if (refusal == PlistCodec::Refusal::Limit) {
    if (!replacePastLimits) return failure(path, "read", limitPassed(why));
    why = limitPassed(why);
  }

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
    if (edited.bytes) {
      auto whole = [&] {
        Result<Dictionary> read = parse(current.bytes);
        if (!read.ok()) return Value();
        Dictionary& d = read.value();
        for (const auto& [key, value] : changes) {
          if (value && !value->isNone())
            d.insert_or_assign(key, *value);
          else
            d.erase(key);
        }
        return Value(std::move(d));
      };
      VL_TRY_ASSIGN(std::string fitted, withinReach(path, std::move(*edited.bytes), whole));
      return toldWritten(replaceFile(locked, path, fitted), path, changes);
    }
    if (edited.refusal == PlistCodec::Refusal::None) return failure(path, "encode", edited.reason);
    if (edited.refusal == PlistCodec::Refusal::Limit && !replacePastLimits)
      return failure(path, "read", limitPassed(edited.reason));
    why = edited.refusal == PlistCodec::Refusal::Limit ? limitPassed(edited.reason) : edited.reason;
  }
  // Absent, or there but no dictionary (or past the limits, replaced on
  // purpose): a new file, the old one kept aside and the user told so.
  if (current.status != Bytes::Absent) {
    auto kept = keepUnreadableCopy(locked, current);
    if (!kept.ok()) return failure(path, "keep a copy", kept.reason());
    if (!kept->empty()) reportSetAside({.path = path, .keptAs = locked.folder.pathOf(*kept), .why = why});
  }
  Dictionary fresh;
  for (const auto& [key, value] : changes)
    if (value && !value->isNone()) fresh.emplace(key, *value);
  if (fresh.empty() && current.status == Bytes::Absent) return {};  // nothing to store, nothing to make
  std::optional<std::string> bytes = PlistCodec::encode(Value(fresh));
  if (!bytes) return failure(path, "encode", "value nested too deep, or held by neither form");
  VL_TRY_ASSIGN(std::string fitted, withinReach(path, std::move(*bytes), [&] { return Value(fresh); }));
  return toldWritten(replaceFile(locked, path, fitted), path, changes);
}

}  // namespace vl
