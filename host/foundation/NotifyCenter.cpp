#include "host/foundation/NotifyCenter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/foundation/FileSystem.h"
#include "host/foundation/Folder.h"
#include "host/foundation/NotifyListener.h"
#include "host/foundation/NotifySequence.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/SocketAddress.h"

namespace vl {

NotifyCenter& NotifyCenter::darwin() {
  RunLoop::main();  // made first, so it outlives the centre's listening thread
  static NotifyCenter centre;
  return centre;
}

NotifyCenter::NotifyCenter() = default;

NotifyCenter::~NotifyCenter() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void NotifyCenter::broadcast(const std::string& folder, std::string_view datagram, std::string_view except) {
  // The folder is opened without following a link, and each socket is
  // reached through that open folder: only sockets really in it are sent to.
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return;
  }
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    closedir(dir);
    return;
  }
  const std::string through = "/proc/self/fd/" + std::to_string(dirFd);
  while (dirent* e = readdir(dir)) {
    std::string entry = e->d_name;
    if (entry.size() < 6 || entry.substr(entry.size() - 5) != ".sock" || entry == except) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode)) continue;
    SocketAddress address(through, entry);
    if (!address.valid()) continue;
    ssize_t n = ::sendto(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                         address.sockaddr(), address.length());
    // Nobody behind the socket any more: its process died without cleaning
    // up. Only a socket is removed, never what may have replaced it.
    if (n < 0 && errno == ECONNREFUSED && ::fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISSOCK(st.st_mode))
      ::unlinkat(dirFd, entry.c_str(), 0);
    // A full queue (EAGAIN) means a listener that does not read: it misses this
    // post rather than blocking the poster.
  }
  ::close(fd);
  closedir(dir);
}

void NotifyCenter::post(std::string_view name) {
  if (name.size() > kMaxNameLength) name = name.substr(0, kMaxNameLength);
  std::string own;
  NotifyListener* listener = nullptr;  // kept until the centre goes
  {
    std::lock_guard lock(mutex_);
    posted_.emplace_back(name);
    if (posted_.size() > kPostedWindow) posted_.pop_front();
    ++postedCount_;
    if (listener_) {
      own = listener_->socketName();
      listener = listener_.get();
    }
  }
  // No folder, no listener: nothing to count or send. The count's folder is
  // reached from the root without following a link.
  Result<Folder> folder = Folder::openPath(FileSystem::root(), false);
  if (folder) folder = folder->openBelow(std::string(kFolder.substr(1)), false);
  if (folder) {
    // Held until sent, so every socket gets the numbers in order. A post
    // that cannot be counted goes unnumbered, as an older poster's would.
    std::optional<NotifySequence> count = NotifySequence::lock(*folder);
    std::optional<std::uint64_t> number;
    if (count)
      if (auto next = count->advance()) number = *next;
    if (number && listener) listener->postedOwn(*number);
    broadcast(FileSystem::real(kFolder), number ? NotifySequence::numbered(name, *number) : std::string(name), own);
  }
  deliverLocally(std::string(name));
}

void NotifyCenter::deliverLocally(const std::string& name) {
  RunLoop::main().post([this, name, token = std::weak_ptr<char>(alive_)] {
    if (token.expired()) return;
    std::vector<Callback> due;
    {
      std::lock_guard lock(mutex_);
      for (const Observer& o : observers_)
        if (!o.onGap && (o.name.empty() || o.name == name)) due.push_back(o.callback);
    }
    for (const Callback& cb : due) cb(name);
  });
}

void NotifyCenter::deliverGap(std::uint64_t missed) {
  RunLoop::main().post([this, missed, token = std::weak_ptr<char>(alive_)] {
    if (token.expired()) return;
    std::vector<GapCallback> due;
    {
      std::lock_guard lock(mutex_);
      for (const Observer& o : observers_)
        if (o.onGap) due.push_back(o.onGap);
    }
    for (const GapCallback& cb : due) cb(missed);
  });
}

NotifyCenter::ObserverId NotifyCenter::addGapObserver(GapCallback callback) {
  ObserverId id;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    observers_.push_back({id, {}, {}, std::move(callback)});
  }
  startListening();
  return id;
}

NotifyCenter::ObserverId NotifyCenter::addObserver(std::string name, Callback callback) {
  ObserverId id;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    observers_.push_back({id, std::move(name), std::move(callback), {}});
  }
  startListening();
  return id;
}

void NotifyCenter::removeObserver(ObserverId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [id](const Observer& o) { return o.id == id; });
}

void NotifyCenter::startListening() {
  std::lock_guard lock(mutex_);
  if (listener_) return;
  listener_ = std::make_unique<NotifyListener>(FileSystem::real(kFolder));
  if (!listener_->ok()) return;
  thread_ = std::thread([this] {
    while (!stopping_) {
      auto got = listener_->receive(100);
      if (!got) continue;
      if (got->missed) deliverGap(got->missed);
      if (got->name) deliverLocally(*got->name);
    }
  });
}

std::vector<std::string> NotifyCenter::postedNames() const {
  std::lock_guard lock(mutex_);
  return {posted_.begin(), posted_.end()};
}

void NotifyCenter::clearPostedNames() {
  std::lock_guard lock(mutex_);
  posted_.clear();
}

std::uint64_t NotifyCenter::postedSequence() const {
  std::lock_guard lock(mutex_);
  return postedCount_;
}

std::vector<std::string> NotifyCenter::postedSince(std::uint64_t& sequence) const {
  std::lock_guard lock(mutex_);
  const std::uint64_t first = postedCount_ - posted_.size();  // the window's oldest
  const std::uint64_t from = std::clamp(sequence, first, postedCount_);
  sequence = postedCount_;
  return {posted_.begin() + static_cast<std::ptrdiff_t>(from - first), posted_.end()};
}

}  // namespace vl
