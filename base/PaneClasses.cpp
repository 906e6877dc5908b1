/*
 * Makes the pane's pages and slider cell creatable by name. loadPane takes the device flags before
 * registering the classes, and the loaded flag turns repeated calls into no-ops.
 */
#include "base/PaneClasses.h"

#include "base/DMVLPSListController.h"
#include "base/DMVLPSListItemsController.h"
#include "base/DeviceEnvironment.h"
#include "cells/VLBetterSliderCell.h"
#include "host/prefs/ClassRegistry.h"
#include "pages/OffsetSettingsController.h"

namespace vl {

namespace {

// One line per class the host may create by name.
void registerPaneClasses(ClassRegistry& r) {
  r.registerPage<DMVLPSListController>("DMVLPSListController");
  r.registerPage<DMVLPSListItemsController>("DMVLPSListItemsController");
  r.registerPage<OffsetSettingsController>("OffsetSettingsController");
  r.registerCell<VLBetterSliderCell>("VLBetterSliderCell");
}

bool loaded = false;

}  // namespace

void loadPane() {
  if (loaded) return;
  loaded = true;
  initialiseDeviceFlags();
  registerPaneClasses(ClassRegistry::shared());
}

void reloadPaneForTesting() {
  // With the flag still set, loadPane would return at once and the device flags would keep the
  // values taken at the earlier load.
  loaded = false;
  loadPane();
}

}  // namespace vl
