#pragma once
// A colour row as a resource list gives it, on a page that opened nothing yet.

#include <memory>
#include <string>

#include "host/foundation/Value.h"
#include "host/prefs/PSListController.h"
#include "host/prefs/ResourceList.h"

namespace vl::test {

inline constexpr const char* kReloadNotification = "com.mirthwick.velumine/ReloadPrefs";

// `extra` adds or replaces properties; a None value removes one.
inline std::unique_ptr<PSSpecifier> colourRow(PSListController* target, const Dictionary& extra = {}) {
  Dictionary item{{"cell", Value("PSLinkCell")},
                  {"cellClass", Value("DMVLColourPickerLinkCell")},
                  {"detail", Value("DMVLColourPickerController")},
                  {"label", Value("Tint")},
                  {"id", Value("tintColour")},
                  {"key", Value("TintColour")},
                  {"default", Value("#FFFFFF")},
                  {"defaults", Value("com.mirthwick.velumine")},
                  {"PostNotification", Value(kReloadNotification)}};
  for (const auto& [k, v] : extra) {
    if (v.isNone())
      item.erase(k);
    else
      item[k] = v;
  }
  return ResourceList::rowFromItem(item, target);
}

}  // namespace vl::test
