/*
 * Sets the device flags, then tells the host's shared registry which C++ type stands behind each
 * class name. A flag for the whole file makes repeated loads do nothing, and the testing entry
 * clears it to run the same steps again.
 */
#include "module/PaneClasses.h"

#include "base/DMVLPSListController.h"
#include "base/DMVLPSListItemsController.h"
#include "base/DeviceEnvironment.h"
#include "cells/DMVLButtonCell.h"
#include "cells/VLBetterSliderCell.h"
#include "colour/DMVLColourPickerController.h"
#include "colour/DMVLColourPickerLinkCell.h"
#include "host/prefs/ClassRegistry.h"
#include "pages/LockOtherSettingsController.h"
#include "pages/MusicOtherSettingsController.h"
#include "pages/OffsetSettingsController.h"
#include "pages/OtherSettingsController.h"
#include "root/VLBannerCell.h"
#include "root/VeluminePrefsListController.h"

namespace vl {

namespace {

// One line per class the host may create by name.
void registerPaneClasses(ClassRegistry& r) {
  // The compiler does not tie these strings to the types, so renaming a class leaves its string
  // behind. The four settings pages under pages/ return the same text from className().
  r.registerPage<DMVLPSListController>("DMVLPSListController");
  r.registerPage<DMVLPSListItemsController>("DMVLPSListItemsController");
  r.registerPage<OffsetSettingsController>("OffsetSettingsController");
  r.registerPage<DMVLColourPickerController>("DMVLColourPickerController");
  r.registerCell<VLBetterSliderCell>("VLBetterSliderCell");
  r.registerPage<OtherSettingsController>("OtherSettingsController");
  r.registerPage<LockOtherSettingsController>("LockOtherSettingsController");
  r.registerPage<MusicOtherSettingsController>("MusicOtherSettingsController");
  r.registerPage<VeluminePrefsListController>("VeluminePrefsListController");
  r.registerCell<VLBannerCell>("VLBannerCell");
  r.registerCell<DMVLButtonCell>("DMVLButtonCell");
  r.registerCell<DMVLColourPickerLinkCell>("DMVLColourPickerLinkCell");
}

// Initialised at compile time, so it already holds false when the module's load-time constructor
// calls loadPane.
bool loaded = false;

}  // namespace

void loadPane() {
  if (loaded) return;
  loaded = true;
  initialiseDeviceFlags();
  registerPaneClasses(ClassRegistry::shared());
}

void reloadPaneForTesting() {
  loaded = false;
  loadPane();
}

}  // namespace vl
