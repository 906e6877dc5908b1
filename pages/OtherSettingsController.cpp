/*
 * Supplies pages with two switch handlers reachable by name, single rows from a fresh load, and a
 * delayed rebuild. The selector table points to virtual methods, so a derived page's overrides are
 * called through it.
 */
#include "pages/OtherSettingsController.h"

#include "host/foundation/UserDefaults.h"

namespace vl {

const Selectors& OtherSettingsController::classSelectors() {
  static const Selectors table = [] {
    Selectors t(&DMVLPSListController::classSelectors());
    t.setter("setUseArtworkColours:specifier:", &OtherSettingsController::setUseArtworkColours);
    t.setter("setArtworkAsWall:specifier:", &OtherSettingsController::setArtworkAsWall);
    return t;
  }();
  return table;
}

void OtherSettingsController::setUseArtworkColours(const Value&, PSSpecifier&) {}
void OtherSettingsController::setArtworkAsWall(const Value&, PSSpecifier&) {}

std::unique_ptr<PSSpecifier> OtherSettingsController::newCopyOfRow(std::string_view listName, std::size_t position) {
  // Loads the whole list for one row; the others are destroyed on return, and the shown list is
  // left alone.
  SpecifierList fresh = loadSpecifiersFromPlistName(listName, this);
  return position < fresh.size() ? std::move(fresh[position]) : nullptr;
}

bool OtherSettingsController::readSwitch(PSSpecifier* row) { return row && readPreferenceValue(*row).boolValue(); }

void OtherSettingsController::synchronizeAndScheduleReload() {
  UserDefaults::standard().synchronize();
  // Posted rather than called, so the switch handler finishes before the rows are rebuilt.
  RunLoop::main().post(reloadScope_, [this] { reloadSpecifiers(); }, kReloadDelayMicros);
}

}  // namespace vl
