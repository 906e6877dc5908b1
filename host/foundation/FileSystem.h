#pragma once
// The device's file system: every absolute path the pane uses ("/Library/...",
// "/User/...") lives under a device root folder on this machine.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

class FileSystem {
 public:
  // The device root; "/" until the host sets one.
  static const std::string& root();
  static void setRoot(std::string root);

  // The real path of a device path. ".." components are dropped, so no
  // device path leads outside the root.
  static std::string real(std::string_view devicePath);

  // Entry names of a folder (device path), in name order, as the device's
  // file system lists them (a Linux folder lists in no useful order); none
  // when the folder is absent or unreadable. "." and ".." are left out.
  static std::vector<std::string> contentsOfDirectory(std::string_view devicePath);
  static bool exists(std::string_view devicePath);
  static bool isDirectory(std::string_view devicePath);
  static std::optional<std::string> readFile(std::string_view devicePath);

  // Real-path helpers for the host itself.
  static bool makeDirectories(const std::string& realPath);
};

}  // namespace vl
