#pragma once
// Every settings file in the device's preferences folder, read whole: what
// `watch` and the simulator compare to show what a change did.

#include <map>
#include <string>
#include <vector>

#include "host/foundation/Value.h"

namespace vl::app {

using SettingsFiles = std::map<std::string, Dictionary>;  // domain -> entries

// Files that cannot be read as a dictionary are left out; when asked, each is
// named in `unreadable` with the reason ("cannot read PATH: REASON").
SettingsFiles readSettingsFiles(std::vector<std::string>* unreadable = nullptr);

}  // namespace vl::app
