/*
 * Receives other processes' posts on a datagram socket and works out how many were lost. Each
 * numbered post moves `last_` forward, and numbers skipped on the way count as missed unless this
 * process posted them itself. Once the queue is empty, the root's count is compared too, which
 * finds losses after the last post received. `postedOwn` may run on a posting thread while
 * `receive` runs on the listening one, so `mutex_` guards `last_` and `own_`.
 */
#include "host/foundation/NotifyListener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/foundation/FileSystem.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/NotifySequence.h"
#include "host/foundation/SocketAddress.h"

namespace vl {

namespace {

// Own numbers kept while no other post passes them; a process that only posts
// drops its oldest rather than growing.
constexpr std::size_t kOwnKept = 4096;

bool queued(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

}  // namespace

NotifyListener::NotifyListener(std::string folder) : folderPath_(std::move(folder)) {
  static std::atomic<unsigned> counter{0};
  FileSystem::makeDirectories(folderPath_);
  // Process id and counter keep live listeners apart, and `broadcast` sends only to names ending
  // in ".sock". A leftover file of the same name is unlinked below, or bind would fail.
  name_ = std::to_string(getpid()) + "." + std::to_string(counter++) + ".sock";
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  SocketAddress address(folderPath_, name_);
  ::unlink(address.path().c_str());
  if (!address.valid() || ::bind(fd_, address.sockaddr(), address.length()) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  // Bound first, then counted under the lock: every post numbered past the
  // count reaches this socket or is missed by it.
  if (auto opened = Folder::openPath(folderPath_, false)) {
    folder_ = std::move(*opened);
    if (auto count = NotifySequence::lock(folder_)) last_ = count->current();
  }
}

NotifyListener::~NotifyListener() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink((folderPath_ + "/" + name_).c_str());
  }
}

std::optional<NotifyListener::Received> NotifyListener::receive(int timeoutMillis) {
  if (fd_ < 0) return std::nullopt;
  // Done only with nothing waiting, as queued posts would otherwise be counted as missed.
  if (checkDue_ && !queued(fd_)) {
    checkDue_ = false;
    if (auto missed = missedAtEnd()) return Received{*missed, std::nullopt};
  }
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeoutMillis);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return std::nullopt;
  char buf[NotifyCenter::kMaxNameLength + NotifySequence::kTailLength];
  ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
  if (n < 0) return std::nullopt;
  NotifySequence::Datagram got = NotifySequence::parse({buf, static_cast<std::size_t>(n)});
  Received received{0, std::move(got.name)};
  if (got.number) {
    received.missed = advanceTo(*got.number, false);
    checkDue_ = true;
  }
  return received;
}

std::optional<std::uint64_t> NotifyListener::missedAtEnd() {
  if (!folder_.isOpen()) return std::nullopt;
  auto count = NotifySequence::lock(folder_);
  // A post sent while the lock was being taken is read first.
  if (!count || queued(fd_)) {
    // `NotifyCenter::post` holds the lock from numbering until sending, so a queue empty under the
    // lock holds no counted post still to come. If something is waiting, the check stays due.
    checkDue_ = queued(fd_);
    return std::nullopt;
  }
  const std::uint64_t missed = advanceTo(count->current(), true);
  if (missed == 0) return std::nullopt;
  return missed;
}

// `inclusive` says `number` itself was not received. From 5 to 9, a received post 9 leaves 6, 7
// and 8 missed; a count of 9 adds 9 itself. If 7 was this process's own, each total drops by one.
std::uint64_t NotifyListener::advanceTo(std::uint64_t number, bool inclusive) {
  std::lock_guard lock(mutex_);
  if (!last_ || number < *last_) {
    // The first number heard, or the count was started again.
    last_ = number;
    own_.clear();
    return 0;
  }
  if (number == *last_) return 0;
  std::uint64_t missed = number - *last_ - (inclusive ? 0 : 1);
  const auto end = inclusive ? own_.upper_bound(number) : own_.lower_bound(number);
  for (auto it = own_.begin(); it != end; ++it)
    if (*it > *last_ && missed > 0) --missed;
  // Numbers up to here are settled and can never be subtracted again.
  own_.erase(own_.begin(), own_.upper_bound(number));
  last_ = number;
  return missed;
}

void NotifyListener::postedOwn(std::uint64_t number) {
  std::lock_guard lock(mutex_);
  // A number already passed would never be looked at.
  if (last_ && number <= *last_) return;
  own_.insert(number);
  // The set is ordered, so its first entry is the oldest number.
  if (own_.size() > kOwnKept) own_.erase(own_.begin());
}

}  // namespace vl
