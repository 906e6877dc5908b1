/*
 * Sends row values through SettingsStore and puts the pane's tint on the host's bar, view and key
 * window at each appearance, after noting the bar's earlier tint in savedHostTint.
 */
#include "base/DMVLPSListController.h"

#include "base/DeviceEnvironment.h"
#include "base/SettingsStore.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"

namespace vl {

Value DMVLPSListController::readPreferenceValue(PSSpecifier& specifier) { return SettingsStore::read(specifier); }

void DMVLPSListController::setPreferenceValue(const Value& value, PSSpecifier& specifier) {
  PSListController::setPreferenceValue(value, specifier);
  SettingsStore::write(value, specifier);
}

void DMVLPSListController::viewWillAppear(bool animated) {
  PSListController::viewWillAppear(animated);
  NavigationController* nav = navigationController();
  // This has to come before applyPaneTint, which overwrites the bar's tint. Once a tint is held,
  // later pages skip the step instead of saving the pane's own colour over it.
  if (!savedHostTint() && nav) savedHostTint() = nav->navigationBar().tintColor();
  applyPaneTint(*this);
}

void applyPaneTint(PSListController& page) {
  if (NavigationController* nav = page.navigationController()) nav->navigationBar().setTintColor(kPaneTint);
  page.view().setTintColor(kPaneTint);
  if (Window* window = Application::shared().keyWindow()) window->setTintColor(kPaneTint);
}

}  // namespace vl
