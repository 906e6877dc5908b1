#pragma once
// What a preview needs of the settings file, read as the pane reads it: an
// entry as stored, else its row's default, with the platform's readings of
// numbers and booleans.

#include <optional>
#include <string>
#include <vector>

#include "app/driver/RowCatalog.h"
#include "host/foundation/Value.h"
#include "host/ui/Colour.h"

namespace vl::app {

enum class PreviewScreen { Lock, Music };

const char* screenName(PreviewScreen screen);

// One screen's settings: the lock screen's keys start "LS", the music app's "Music".
struct ScreenSettings {
  bool enabled = true;
  std::string theme = "Default";
  bool largeArtwork = true;
  bool roundedArtwork = false;
  bool shadow = true;  // the lock screen's only
  bool customOffsets = false;
  double offsetX = 0, offsetY = 0, artworkSize = 280;
  bool colourFromArtwork = false;
  bool artworkAsBackground = false;
  int backgroundMode = 0;  // 0 blurred, 1 dimmed, 2 plain, 3 solid artwork colour (lock screen only)
  bool noBlur = false;     // the lock screen's only
  Colour primary{1, 1, 1, 1}, secondary{52 / 255.0, 170 / 255.0, 220 / 255.0, 1};
  bool hideGrabbers = false;   // the lock screen's only
  bool controlBlending = true; // the lock screen's only
  bool hideVolume = false;     // the music app's only
};

struct PreviewSettings {
  ScreenSettings lock, music;

  const ScreenSettings& of(PreviewScreen screen) const { return screen == PreviewScreen::Lock ? lock : music; }

  // From the file's entries and the rows that name them (for their defaults).
  // A key neither holds reads as the pane's resource lists give it.
  static PreviewSettings read(const Dictionary& stored, const std::vector<RowFacts>& rows);
};

// "#rrggbb" (read from its second character, as the pane reads a colour); none
// for anything else.
std::optional<Colour> colourFromCode(const std::string& code);

}  // namespace vl::app
