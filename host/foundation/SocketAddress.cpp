/*
 * Builds the address in the constructor; valid() stays false if the folder cannot be opened or
 * even the short form does not fit.
 */
#include "host/foundation/SocketAddress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace vl {

SocketAddress::SocketAddress(const std::string& folder, const std::string& name)
    : path_(folder + "/" + name) {
  addr_.sun_family = AF_UNIX;
  std::string use = path_;
  // Equal is already too long: the terminating zero needs a byte too.
  if (use.size() >= sizeof addr_.sun_path) {
    folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) return;
    use = "/proc/self/fd/" + std::to_string(folderFd_) + "/" + name;
    if (use.size() >= sizeof addr_.sun_path) return;
  }
  std::memcpy(addr_.sun_path, use.c_str(), use.size() + 1);
  valid_ = true;
}

// The /proc path resolves through this descriptor, so it stays open as long as the address lives.
SocketAddress::~SocketAddress() {
  if (folderFd_ >= 0) ::close(folderFd_);
}

}  // namespace vl
