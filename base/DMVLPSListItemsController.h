#pragma once
// The pane's choice page for list rows: the same value path as the pane's
// pages, and the pane tint; it never saves the host's tint.

#include "host/prefs/PSListItemsController.h"

namespace vl {

class DMVLPSListItemsController : public PSListItemsController {
 public:
  std::string_view className() const override { return "DMVLPSListItemsController"; }

  Value readPreferenceValue(PSSpecifier& specifier) override;
  void setPreferenceValue(const Value& value, PSSpecifier& specifier) override;
  void viewWillAppear(bool animated) override;
};

}  // namespace vl
