/*
 * Keeps the background-mode row in step with the artwork switch. specifiers() loads the whole list
 * and drops that row when the switch is off; the handlers store the value, edit the shown rows at
 * once and schedule a rebuild. The base class's selector table reaches these overrides through
 * virtual calls.
 */
#include "pages/MusicOtherSettingsController.h"

namespace vl {

namespace {
constexpr const char* kList = "MusicOtherPrefs";
}  // namespace

SpecifierList& MusicOtherSettingsController::specifiers() {
  if (_specifiers) return *_specifiers;
  _specifiers = loadSpecifiersFromPlistName(kList, this);
  // The size test guards the erase, which is undefined at or past the end of a shorter list.
  if (!readSwitch(specifierForID("ArtworkBG")) && kBackgroundModeRow < _specifiers->size())
    _specifiers->erase(_specifiers->begin() + kBackgroundModeRow);
  return *_specifiers;
}

void MusicOtherSettingsController::setArtworkAsWall(const Value& value, PSSpecifier& specifier) {
  setPreferenceValue(value, specifier);
  if (value.boolValue()) {
    if (PSSpecifier* colours = specifierForID("colourFromArtwork")) setPreferenceValue(Value(0), *colours);
    // The row may have been erased from the shown list, so it comes from a new load.
    insertSpecifier(newCopyOfRow(kList, kBackgroundModeRow), specifierForID("ArtworkBG"), true);
  } else {
    removeSpecifierID("BackgroundMode", true);
  }
  synchronizeAndScheduleReload();
}

void MusicOtherSettingsController::setUseArtworkColours(const Value& value, PSSpecifier& specifier) {
  setPreferenceValue(value, specifier);
  if (value.boolValue()) {
    if (PSSpecifier* artwork = specifierForID("ArtworkBG")) setPreferenceValue(Value(0), *artwork);
    // Only where the mode sits when shown, or one row lower.
    const std::ptrdiff_t at = indexOfSpecifierID("BackgroundMode");
    const auto home = static_cast<std::ptrdiff_t>(kBackgroundModeRow);
    if (at == home || at == home + 1) removeSpecifier(specifierAtIndex(static_cast<std::size_t>(at)), true);
  }
  synchronizeAndScheduleReload();
}

}  // namespace vl
