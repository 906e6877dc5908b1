#include "pages/LockOtherSettingsController.h"

#include <algorithm>
#include <limits>

#include "base/DeviceEnvironment.h"

namespace vl {

namespace {
constexpr const char* kList = "LockOtherPrefs";
}  // namespace

const Selectors& LockOtherSettingsController::classSelectors() {
  static const Selectors table = [] {
    // Starts from the parent's table. The two main handlers need no entry here, because the
    // parent's entries point to virtual methods and so reach the overrides below.
    Selectors t(&OtherSettingsController::classSelectors());
    t.setter("setKeepColoursForNotifications:specifier:", &LockOtherSettingsController::setKeepColoursForNotifications);
    t.setter("setBackgroundMode:specifier:", &LockOtherSettingsController::setBackgroundMode);
    return t;
  }();
  return table;
}

// The position counts in the complete list, not among the rows now shown, so it holds whatever has
// been filtered out.
std::unique_ptr<PSSpecifier> LockOtherSettingsController::copyOf(std::size_t position) {
  return newCopyOfRow(kList, position);
}

void LockOtherSettingsController::appendCopies(std::initializer_list<std::size_t> positions) {
  for (std::size_t p : positions) addSpecifier(copyOf(p), true);
}

std::int32_t LockOtherSettingsController::readBackgroundMode(PSSpecifier* row) {
  if (!row) return 0;
  // Out-of-range numbers keep their side rather than wrapping around.
  std::int64_t mode = readPreferenceValue(*row).integerValue();
  // A plain cast would turn 4294967296 into 0, which passes for a low mode; clamped, it stays
  // above 1.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(mode, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

SpecifierList& LockOtherSettingsController::specifiers() {
  if (_specifiers) return *_specifiers;
  _specifiers = loadSpecifiersFromPlistName(kList, this);

  // All four values are read while the list is still complete. A row that has been dropped is not
  // found and would read as off or 0.
  const bool colours = readSwitch(specifierForID("colourFromArtwork"));
  const bool artwork = readSwitch(specifierForID("ArtworkBG"));
  const bool keep = readSwitch(specifierForID("keepColoursForNotifications"));
  const std::int32_t mode = readBackgroundMode(specifierForID("LSBackgroundMode"));

  // With colours on and both artwork and keep off, row 6 stays and rows 8 to 13 go. Turning keep
  // on brings back 10 to 12.
  auto shown = [&](std::size_t position) {
    switch (position) {
      case kOlderSystemsRow: return !isIOS81OrLater;
      case kKeepColoursRow: return colours;
      case kBackgroundModeRow: return artwork;
      case kNoBlurRow: return !colours && !artwork;
      case kColourGroupRow:
      case kColourGroupRow + 1:
      case kColourGroupRow + 2: return keep || !colours;
      case kControlBlendingRow: return artwork && mode <= 1;
      default: return true;
    }
  };
  SpecifierList kept;
  // Moves rows into a second list instead of erasing in place, since an erase would shift the
  // later rows away from the positions tested above.
  for (std::size_t i = 0; i < _specifiers->size(); ++i)
    if (shown(i)) kept.push_back(std::move((*_specifiers)[i]));
  _specifiers = std::move(kept);
  return *_specifiers;
}

std::optional<PSListController::SystemVersions> LockOtherSettingsController::hiddenBySystemVersion(
    std::string_view rowId) {
  if (!isIOS81OrLater) return std::nullopt;
  std::unique_ptr<PSSpecifier> row = copyOf(kOlderSystemsRow);
  if (!row || row->identifier() != rowId) return std::nullopt;
  return SystemVersions{.from = {}, .below = kIOS81Version};
}

void LockOtherSettingsController::setUseArtworkColours(const Value& value, PSSpecifier& specifier) {
  setPreferenceValue(value, specifier);
  if (value.boolValue()) {
    // Writes only the stored value of the other switch; its handler does not run, so the rows that
    // hang on it are removed here.
    if (PSSpecifier* artwork = specifierForID("ArtworkBG")) setPreferenceValue(Value(0), *artwork);
    insertSpecifier(copyOf(kKeepColoursRow), specifierForID("colourFromArtwork"), true);
    removeSpecifierID("LSBackgroundMode", true);
    removeSpecifierID("NoBlur", true);
  } else {
    // Has to be read before the next line removes the row, after which it would read as off.
    const bool keep = readSwitch(specifierForID("keepColoursForNotifications"));
    removeSpecifierID("keepColoursForNotifications", true);
    if (!readSwitch(specifierForID("ArtworkBG")))
      insertSpecifier(copyOf(kNoBlurRow), specifierForID("ArtworkBG"), true);
    // With keep on, the colour group was already showing, so it is added only when keep was off.
    if (!keep) appendCopies({kColourGroupRow, kColourGroupRow + 1, kColourGroupRow + 2});
  }
  synchronizeAndScheduleReload();
}

void LockOtherSettingsController::setArtworkAsWall(const Value& value, PSSpecifier& specifier) {
  setPreferenceValue(value, specifier);
  if (value.boolValue()) {
    // Both values are needed further down, so they are taken before the keep row is removed and
    // before the colours switch is written as 0.
    const bool colours = readSwitch(specifierForID("colourFromArtwork"));
    const bool keep = colours && readSwitch(specifierForID("keepColoursForNotifications"));
    removeSpecifierID("NoBlur", true);
    removeSpecifierID("keepColoursForNotifications", true);
    insertSpecifier(copyOf(kBackgroundModeRow), specifierForID("ArtworkBG"), true);
    // The filter hides the colour group only when colours is on and keep is off, so this is the
    // one case where it has to be added back.
    if (colours && !keep)
      appendCopies({kColourGroupRow, kColourGroupRow + 1, kColourGroupRow + 2, kControlBlendingRow});
    if (PSSpecifier* colourRow = specifierForID("colourFromArtwork")) setPreferenceValue(Value(0), *colourRow);
  } else {
    // The no-blur row belongs to the state with both main switches off, so it returns only if
    // colours is off too.
    if (!readSwitch(specifierForID("colourFromArtwork")))
      insertSpecifier(copyOf(kNoBlurRow), specifierForID("ArtworkBG"), true);
    removeSpecifierID("LSBackgroundMode", true);
    removeSpecifierID("LSControlBlending", true);
  }
  synchronizeAndScheduleReload();
}

void LockOtherSettingsController::setKeepColoursForNotifications(const Value& value, PSSpecifier& specifier) {
  setPreferenceValue(value, specifier);
  if (value.boolValue()) {
    appendCopies({kColourGroupRow, kColourGroupRow + 1, kColourGroupRow + 2});
    return;
  }
  // "LSControlBlending" follows the colour group's rows in the list, so the
  // group's removal takes it along; it is not one of them and comes back.
  const bool blending = specifierForID("LSControlBlending") != nullptr;
  removeSpecifierID("colGroup", true);
  if (blending && !specifierForID("LSControlBlending")) addSpecifier(copyOf(kControlBlendingRow), true);
}

void LockOtherSettingsController::setBackgroundMode(const Value& value, PSSpecifier& specifier) {
  setPreferenceValue(value, specifier);
  // Agrees with the filter's limit of 1: modes 0 and 1 keep the blending row, 2 and above drop it.
  // The lookup prevents a second copy when the mode goes from 0 to 1.
  if (value.integerValue() >= 2)
    removeSpecifierID("LSControlBlending", true);
  else if (!specifierForID("LSControlBlending"))
    addSpecifier(copyOf(kControlBlendingRow), true);
}

}  // namespace vl
