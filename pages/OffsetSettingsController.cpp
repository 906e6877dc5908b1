/*
 * Loads its rows on first use, and again whenever the list is empty.
 */
#include "pages/OffsetSettingsController.h"

namespace vl {

SpecifierList& OffsetSettingsController::specifiers() {
  if (!_specifiers || _specifiers->empty()) _specifiers = loadSpecifiersFromPlistName("OffsetPrefs", this);
  return *_specifiers;
}

}  // namespace vl
