/*
 * Gives the choice page its SettingsStore value path and tint; setting a value or appearing runs
 * the host's base method first, then the pane's addition.
 */
#include "base/DMVLPSListItemsController.h"

#include "base/DMVLPSListController.h"
#include "base/SettingsStore.h"

namespace vl {

Value DMVLPSListItemsController::readPreferenceValue(PSSpecifier& specifier) {
  return SettingsStore::read(specifier);
}

void DMVLPSListItemsController::setPreferenceValue(const Value& value, PSSpecifier& specifier) {
  PSListItemsController::setPreferenceValue(value, specifier);
  SettingsStore::write(value, specifier);
}

void DMVLPSListItemsController::viewWillAppear(bool animated) {
  PSListItemsController::viewWillAppear(animated);
  applyPaneTint(*this);
}

}  // namespace vl
