#pragma once
// Watches the pane's files in the device root while the simulator serves: the
// bundle's resource lists and pictures, the entry lists and the themes. Each
// look stats them (device, inode, size, change and modification times) and
// says what differs from the look before, so an edit, a file replaced by a
// rename and a file added or removed all show. Nothing is read or written:
// the root is its user's.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vl::app {

class RootWatch {
 public:
  struct Changes {
    std::vector<std::string> lists;     // resource lists' names, "OffsetPrefs.plist"
    std::vector<std::string> pictures;  // the bundle's pictures, "banner_ipad.png"
    std::vector<std::string> entries;   // entry lists' names
    bool themes = false;                // a theme added, removed, or its device folders changed
    bool any() const { return !lists.empty() || !pictures.empty() || !entries.empty() || themes; }
  };

  // Real paths; the first look is taken here.
  RootWatch(std::string bundleFolder, std::string entriesFolder, std::string themesFolder);

  // What changed since the last look.
  Changes look();

 private:
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const Stamp&) const = default;
  };
  using Stamps = std::map<std::string, Stamp>;  // by path relative to the folder watched

  // The folder's own stamp ("") and, `depth` levels down, every entry's whose name `wanted` takes.
  static Stamps stampsOf(const std::string& folder, int depth, bool (*wanted)(const std::string&));
  static std::vector<std::string> differing(const Stamps& before, const Stamps& now);

  std::string bundle_, entries_, themes_;
  Stamps bundleStamps_, entryStamps_, themeStamps_;
};

}  // namespace vl::app
