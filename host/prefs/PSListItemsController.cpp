/*
 * Shows the choices of a list row as a page of its own. The page's copy of the opening row
 * supplies values, titles and the names of the getter and setter; `specifiers` turns these into
 * one item per value under a single group row. A tap is turned back into an index into the values,
 * stored through the owner's setter if it has one, and the table is reloaded.
 */
#include "host/prefs/PSListItemsController.h"

#include "host/prefs/TableView.h"
#include "host/ui/TouchLog.h"

namespace vl {

SpecifierList& PSListItemsController::specifiers() {
  if (_specifiers) return *_specifiers;
  _specifiers.emplace();
  PSSpecifier* row = specifier();
  if (!row) return *_specifiers;
  setTitle(row->name());
  _specifiers->push_back(PSSpecifier::preferenceSpecifierNamed("", this, {}, {}, {}, PSCellType::Group));
  for (std::size_t i = 0; i < row->values().size(); ++i) {
    // Titles may run short: values 0, 1, 2 with titles "Off", "On" give a third item named "2".
    const Value& title = i < row->titles().size() ? row->titles()[i] : row->values()[i];
    std::string name = title.asString() ? *title.asString() : title.describe();
    auto item = PSSpecifier::preferenceSpecifierNamed(name, this, {}, {}, {}, PSCellType::ListItem);
    item->setProperty(row->values()[i], "value");
    _specifiers->push_back(std::move(item));
  }
  return *_specifiers;
}

Value PSListItemsController::currentValue() {
  PSSpecifier* row = specifier();
  if (!row) return {};
  PSListController* owner = row->target();
  if (owner && !row->getter().empty())
    if (const Selectors::Getter* g = owner->selectors().findGetter(row->getter())) return (*g)(*owner, *row);
  // Without an owner or a known getter, this page's own `readPreferenceValue` answers, not the
  // owner's.
  return readPreferenceValue(*row);
}

bool PSListItemsController::listItemSelected(std::size_t index) {
  PSSpecifier* row = specifier();
  if (!row || index >= row->values().size()) return false;
  // Copied, so the value passed on does not depend on the row, which the setter can change.
  Value value = row->values()[index];
  PSListController* owner = row->target();
  if (owner && !row->setter().empty()) {
    if (const Selectors::Setter* s = owner->selectors().findSetter(row->setter())) {
      (*s)(*owner, value, *row);
      return true;
    }
  }
  setPreferenceValue(value, *row);
  return true;
}

void PSListItemsController::didSelectRow(PSSpecifier& item) {
  if (item.cellType() != PSCellType::ListItem) return PSListController::didSelectRow(item);
  // Counts the items before the tapped one, skipping the group row: the item at row 3 has index 2.
  // An item not in the list ends at the number of values, which `listItemSelected` refuses.
  std::size_t index = 0;
  for (auto& r : specifiers()) {
    if (r.get() == &item) break;
    if (r->cellType() == PSCellType::ListItem) ++index;
  }
  PSSpecifier* list = specifier();
  if (!list || !listItemSelected(index)) return;
  TouchLog::shared().note("Chose " + item.name() + " for " + list->identifier());
  // Every item re-reads the value, so the tick is drawn on the chosen one.
  table().reloadData();
}

}  // namespace vl
