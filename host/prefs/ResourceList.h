#pragma once
// Resource lists: a page's rows in the usual specifier property-list form, a
// dictionary with "title" and "items". Each item becomes a new row object at
// every load.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/prefs/PSSpecifier.h"

namespace vl {

using SpecifierList = std::vector<std::unique_ptr<PSSpecifier>>;

class ResourceList {
 public:
  struct Loaded {
    std::string title;
    SpecifierList rows;
  };
  // Reads `<bundlePath>/<name>.plist`; none when it is missing or not a list.
  static std::optional<Loaded> load(const std::string& bundlePath, std::string_view name,
                                    PSListController* target);
  // One row from one item of a list.
  static std::unique_ptr<PSSpecifier> rowFromItem(const Dictionary& item, PSListController* target);
};

}  // namespace vl
