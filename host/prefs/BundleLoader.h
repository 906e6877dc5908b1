#pragma once
// Finds settings bundles the way the settings app's loader does: entry lists in
// "/Library/PreferenceLoader/Preferences/" name a bundle in
// "/Library/PreferenceBundles/<name>.bundle/", whose module is loaded once; its
// load-time initialiser registers its classes.

#include <functional>
#include <string>
#include <vector>

#include "host/foundation/Result.h"

namespace vl {

class BundleLoader {
 public:
  static constexpr const char* kEntriesFolder = "/Library/PreferenceLoader/Preferences";
  static constexpr const char* kBundlesFolder = "/Library/PreferenceBundles";

  struct Entry {
    std::string file;        // the entry list's device path
    std::string label;       // the row's title in the settings app
    std::string bundle;      // bundle name
    std::string controller;  // the first page's class
  };
  struct Loaded {
    Entry entry;
    std::string bundlePath;  // real path of the bundle folder
  };

  // Every readable entry list, in name order.
  static std::vector<Entry> entries();
  // Checks a module before it is loaded, given it open; a failure refuses it.
  using ModuleCheck = std::function<Status(int fd, const std::string& path)>;
  // Loads the entry's bundle (once per process). The module is opened once,
  // never through a link, checked, and loaded from that open file, so what
  // was checked is what runs.
  static Result<Loaded> load(const Entry& entry, const ModuleCheck& check = {});
};

}  // namespace vl
