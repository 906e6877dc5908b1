#pragma once
// Base of every page of the pane: values come from and go to the settings
// file, and the page wears the pane tint while it is shown.

#include "host/prefs/PSListController.h"

namespace vl {

class DMVLPSListController : public PSListController {
 public:
  std::string_view className() const override { return "DMVLPSListController"; }

  Value readPreferenceValue(PSSpecifier& specifier) override;
  void setPreferenceValue(const Value& value, PSSpecifier& specifier) override;
  void viewWillAppear(bool animated) override;
};

// Sets the pane tint on the page's navigation bar, its view and the key window.
void applyPaneTint(PSListController& page);

}  // namespace vl
