#include "host/foundation/NotifyListener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "host/foundation/FileSystem.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/SocketAddress.h"

namespace vl {

NotifyListener::NotifyListener(std::string folder) : folder_(std::move(folder)) {
  static std::atomic<unsigned> counter{0};
  FileSystem::makeDirectories(folder_);
  name_ = std::to_string(getpid()) + "." + std::to_string(counter++) + ".sock";
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  SocketAddress address(folder_, name_);
  ::unlink(address.path().c_str());
  if (!address.valid() || ::bind(fd_, address.sockaddr(), address.length()) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

NotifyListener::~NotifyListener() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink((folder_ + "/" + name_).c_str());
  }
}

std::optional<std::string> NotifyListener::receive(int timeoutMillis) {
  if (fd_ < 0) return std::nullopt;
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeoutMillis);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return std::nullopt;
  char buf[NotifyCenter::kMaxNameLength];
  ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
  if (n < 0) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace vl
