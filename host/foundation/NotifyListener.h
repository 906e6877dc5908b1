#pragma once
// One receiving end of the system-wide notifications: a datagram socket in the
// device's notification folder. Posters send each name to every socket there;
// a socket whose owner died is removed by the next poster that finds it dead.

#include <optional>
#include <string>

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
  // Waits up to `timeoutMillis` (negative: forever) for the next name.
  std::optional<std::string> receive(int timeoutMillis);

 private:
  std::string folder_;
  std::string name_;
  int fd_ = -1;
};

}  // namespace vl
