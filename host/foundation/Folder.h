#pragma once
// A folder held open by descriptor. Names in it are looked up relative to the
// descriptor and never through a link, so whatever a device root's user
// planted there (links, FIFOs, device nodes) cannot lead a write or a read
// outside the root, nor block a read; and a scan of thousands of entries
// resolves the folder's own path once instead of once per entry.
// Every call goes through `FileOps`.

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/foundation/Result.h"

namespace vl {

class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // A folder named by the user or the build: links on the way are followed.
  // With `create`, missing folders are made. On failure errno also says why.
  static Result<Folder> openPath(const std::string& path, bool create);
  // `relative` ("a/b/c") below this folder, one component at a time, never
  // through a link; missing ones are made with `create` (and, if `created` is
  // given, added to it as paths relative to this folder).
  Result<Folder> openBelow(const std::string& relative, bool create,
                           std::vector<std::string>* created = nullptr) const;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  std::string pathOf(const std::string& name) const { return path_ + "/" + name; }

  // What stands at `name`, without following a link: false when nothing does.
  bool stat(const std::string& name, struct stat& st) const;
  // Whether `relative` (names joined by "/", links followed below the folder)
  // is there. ".." is refused, so a test never leaves the folder by name.
  bool exists(std::string_view relative) const;
  // Opens a regular file for reading. A link, FIFO, device node, socket or
  // folder is refused with a message naming it, and never opened in a way
  // that could block. The caller closes the descriptor.
  Result<int> openFile(const std::string& name) const;
  // Entry names in name order ("." and ".." left out), so choices built from
  // a listing read the same on every run.
  Result<std::vector<std::string>> list() const;

  // "a link", "a FIFO", "a file", ... for messages about what stands where a file or folder goes.
  static const char* kindName(mode_t mode);

 private:
  Folder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void close();

  int fd_ = -1;
  std::string path_;
};

}  // namespace vl
