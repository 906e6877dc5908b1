#pragma once
// The choice page of a list row: one item row per value of the row, the
// current value marked. Choosing stores through the row's setter on its page,
// or through this page's own setPreferenceValue.

#include "host/prefs/PSListController.h"

namespace vl {

class PSListItemsController : public PSListController {
 public:
  std::string_view className() const override { return "PSListItemsController"; }
  SpecifierList& specifiers() override;

  // The list row's value now.
  Value currentValue();
  // The user picks the item at `index`; false when there is no such item.
  bool listItemSelected(std::size_t index);
  // A tapped item row picks its value, and the tick moves to it.
  void didSelectRow(PSSpecifier& row) override;
};

}  // namespace vl
