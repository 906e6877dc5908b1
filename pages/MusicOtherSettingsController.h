#pragma once
// Further music-app settings: every row of "MusicOtherPrefs", the background
// mode only while the artwork is the background. The two main switches keep
// each other off and rebuild the page 0.3 s later from the file.

#include <cstddef>

#include "pages/OtherSettingsController.h"

namespace vl {

class MusicOtherSettingsController : public OtherSettingsController {
 public:
  // Position of "BackgroundMode" in "MusicOtherPrefs".
  static constexpr std::size_t kBackgroundModeRow = 3;

  std::string_view className() const override { return "MusicOtherSettingsController"; }

  SpecifierList& specifiers() override;

  void setArtworkAsWall(const Value& value, PSSpecifier& specifier) override;
  void setUseArtworkColours(const Value& value, PSSpecifier& specifier) override;
};

}  // namespace vl
