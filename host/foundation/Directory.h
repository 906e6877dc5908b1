#pragma once
// A folder of the device opened once, its entries listed and tested by
// relative path: a scan of thousands of entries resolves the device path once
// instead of once per test.

#include <string>
#include <string_view>
#include <vector>

namespace vl {

class Directory {
 public:
  explicit Directory(std::string_view devicePath);
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // Entry names in name order, "." and ".." left out; none when the folder is absent or unreadable.
  std::vector<std::string> contents() const;
  // `relative` may hold "/" between names; ".." is refused, so a test never leaves the folder by name.
  bool exists(std::string_view relative) const;

 private:
  int fd_ = -1;
};

}  // namespace vl
