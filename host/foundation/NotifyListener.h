#pragma once
// One receiving end of the system-wide notifications: a datagram socket in the
// device's notification folder. Posters send each name to every socket there;
// a socket whose owner died is removed by the next poster that finds it dead.
//
// The system bounds a socket's queue (net.unix.max_dgram_qlen datagrams, 10
// by default, whatever its receive buffer), and a poster never waits for a
// full one, so a listener that is stopped or slow misses posts. Posts are
// numbered (NotifySequence), so the listener says how many it missed: before
// the next one that arrives, or, once nothing is left to read, against the
// root's count.

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "host/foundation/Folder.h"

namespace vl {

class NotifyListener {
 public:
  // `folder` is a real path; it is created when missing.
  explicit NotifyListener(std::string folder);
  ~NotifyListener();
  NotifyListener(const NotifyListener&) = delete;
  NotifyListener& operator=(const NotifyListener&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& socketName() const { return name_; }

  struct Received {
    // Posts that never reached this socket, made before `name` (or, without
    // a name, before now).
    std::uint64_t missed = 0;
    // None: only the gap, found when nothing more was queued.
    std::optional<std::string> name;
  };
  // Waits up to `timeoutMillis` (negative: forever) for the next name, or
  // tells of a gap found once the queue ran dry.
  std::optional<Received> receive(int timeoutMillis);

  // This process posted number `number` itself: posters skip their own
  // socket, so it is no gap. Called while the poster holds the count's lock;
  // any thread.
  void postedOwn(std::uint64_t number);

 private:
  // How many posts up to `number` (itself included when `inclusive`) this
  // socket missed since the last one it heard of; moves past them.
  std::uint64_t advanceTo(std::uint64_t number, bool inclusive);
  // With nothing left to read, the posts counted since the last one received.
  std::optional<std::uint64_t> missedAtEnd();

  std::string folderPath_;
  Folder folder_;
  std::string name_;
  int fd_ = -1;
  bool checkDue_ = false;  // a numbered post arrived since the count was last compared
  std::mutex mutex_;       // guards what postedOwn touches
  std::optional<std::uint64_t> last_;  // the newest number heard of
  std::set<std::uint64_t> own_;        // this process's numbers past last_
};

}  // namespace vl
