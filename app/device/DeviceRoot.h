#pragma once
// The device root the host program works on: the folders a device has, with
// the pane's bundle and its entry list installed from this build.

#include <string>

#include "host/foundation/Result.h"

namespace vl::app {

class DeviceRoot {
 public:
  // "$XDG_DATA_HOME/velumine-prefs/device", else "~/.local/share/velumine-prefs/device".
  static std::string defaultPath();
  // Where this build keeps the bundle to install: "<program>/../share/velumine".
  static std::string shareFolder();

  // Creates the folders and installs or refreshes the bundle and entry list.
  // Files already up to date are left alone. A themes folder made here gets
  // the demo themes, so a new device shows something real.
  static Status prepare(const std::string& root, bool* changed = nullptr);

  // Themes with an entry per device kind, under the device root set by
  // `prepare`: "Default" (all kinds), "Vinyl" (phones only), "Midnight"
  // (only "iPhone/Mask@3x.png"). Existing files are kept.
  static Status installDemoThemes(bool* changed = nullptr);
  static constexpr const char* kThemesFolder = "/Library/Application Support/Velumine/Themes";
};

}  // namespace vl::app
