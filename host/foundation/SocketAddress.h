#pragma once
// A Unix-domain socket address for a name in a folder. Socket paths are
// limited to 107 bytes; longer folders are reached through an open descriptor
// of the folder ("/proc/self/fd/N/name"), which keeps the address short.

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace vl {

class SocketAddress {
 public:
  SocketAddress(const std::string& folder, const std::string& name);
  ~SocketAddress();
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;

  bool valid() const { return valid_; }
  const std::string& path() const { return path_; }  // the real path of the socket file
  const ::sockaddr* sockaddr() const { return reinterpret_cast<const ::sockaddr*>(&addr_); }
  socklen_t length() const { return sizeof addr_; }

 private:
  sockaddr_un addr_{};
  std::string path_;
  int folderFd_ = -1;
  bool valid_ = false;
};

}  // namespace vl
