#pragma once
// What changed between two readings of the settings files, a line per entry
// ("com.mirthwick.velumine LSEnabled: true -> false"): what `watch` prints and
// the simulator's notification log shows beside each post.

#include <string>
#include <vector>

#include "app/driver/SettingsFiles.h"

namespace vl::app {

std::vector<std::string> settingsChanges(const SettingsFiles& before, const SettingsFiles& after);

}  // namespace vl::app
