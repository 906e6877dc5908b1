#include "host/prefs/PSListController.h"

#include <algorithm>

#include "host/prefs/ClassRegistry.h"
#include "host/prefs/PSRootController.h"
#include "host/prefs/TableView.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/TouchLog.h"

namespace vl {

PSListController::PSListController() = default;
PSListController::~PSListController() = default;

const Selectors& PSListController::classSelectors() {
  static const Selectors table = [] {
    Selectors t;
    t.setter("setPreferenceValue:specifier:", &PSListController::setPreferenceValue);
    t.getter("readPreferenceValue:", &PSListController::readPreferenceValue);
    return t;
  }();
  return table;
}

SpecifierList& PSListController::specifiers() {
  if (!_specifiers) _specifiers.emplace();
  return *_specifiers;
}

// A missing list gives no rows and leaves the page's title and list name untouched. The bundle
// path must be set beforehand, since the list is looked up in it.
SpecifierList PSListController::loadSpecifiersFromPlistName(std::string_view name, PSListController* target) {
  auto loaded = ResourceList::load(bundlePath_, name, target);
  if (!loaded) return {};
  if (loadedListName_.empty()) loadedListName_ = name;
  // The list's title only fills a gap: a title set earlier, such as the opening row's name, stays.
  if (title().empty() && !loaded->title.empty()) setTitle(loaded->title);
  return std::move(loaded->rows);
}

PSSpecifier* PSListController::specifierForID(std::string_view id) {
  std::ptrdiff_t i = indexOfSpecifierID(id);
  return i == NotFound ? nullptr : specifiers()[static_cast<std::size_t>(i)].get();
}

// The first match wins when ids repeat. NotFound is the largest ptrdiff_t, not -1, so callers must
// compare with it before using the result as an index.
std::ptrdiff_t PSListController::indexOfSpecifierID(std::string_view id) {
  SpecifierList& rows = specifiers();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i]->identifier() == id) return static_cast<std::ptrdiff_t>(i);
  return NotFound;
}

std::ptrdiff_t PSListController::indexOfSpecifier(const PSSpecifier* row) {
  SpecifierList& rows = specifiers();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].get() == row) return static_cast<std::ptrdiff_t>(i);
  return NotFound;
}

PSSpecifier* PSListController::specifierAtIndex(std::size_t index) {
  SpecifierList& rows = specifiers();
  return index < rows.size() ? rows[index].get() : nullptr;
}

void PSListController::insertSpecifier(std::unique_ptr<PSSpecifier> row, PSSpecifier* after, bool animated) {
  if (!row) return;
  SpecifierList& rows = specifiers();
  std::ptrdiff_t anchor = after ? indexOfSpecifier(after) : NotFound;
  auto at = anchor == NotFound ? rows.end() : rows.begin() + anchor + 1;
  if (table_) table_->rowsWillChange(false);
  rowChanges_.push_back({RowChange::Inserted, row->identifier(), animated});
  rows.insert(at, std::move(row));
  rowsChanged();
}

void PSListController::addSpecifier(std::unique_ptr<PSSpecifier> row, bool animated) {
  if (!row) return;
  if (table_) table_->rowsWillChange(false);
  rowChanges_.push_back({RowChange::Inserted, row->identifier(), animated});
  specifiers().push_back(std::move(row));
  rowsChanged();
}

void PSListController::removeSpecifier(PSSpecifier* row, bool animated) {
  std::ptrdiff_t i = indexOfSpecifier(row);
  if (i == NotFound) return;
  SpecifierList& rows = specifiers();
  auto first = rows.begin() + i;
  auto last = first + 1;
  if ((*first)->cellType() == PSCellType::Group)
    while (last != rows.end() && (*last)->cellType() != PSCellType::Group) ++last;
  for (auto it = first; it != last; ++it) rowChanges_.push_back({RowChange::Removed, (*it)->identifier(), animated});
  if (table_) table_->rowsWillChange(true);
  rows.erase(first, last);
  rowsChanged();
}

void PSListController::removeSpecifierID(std::string_view id, bool animated) {
  removeSpecifier(specifierForID(id), animated);
}

void PSListController::reloadSpecifiers() {
  if (table_) {
    table_->rowsWillChange(true);
    table_->clear();
  }
  _specifiers.reset();
  specifiers();
  rowsChanged();
}

void PSListController::reloadSpecifier(const PSSpecifier& row) {
  PSSpecifier* shown = nullptr;
  for (auto& r : specifiers())
    if (r.get() == &row) shown = r.get();
  // Reached when the caller holds a copy of the row rather than the listed object.
  if (!shown) shown = specifierForID(row.identifier());
  if (shown && table_) table_->reloadRow(shown);
}

Value PSListController::readPreferenceValue(PSSpecifier& specifier) {
  return PSRootController::readPreferenceValue(specifier);
}

// The host's own version only shows the value in the row's cell; storing is
// the subclass's business (the pane's pages store and announce it themselves).
void PSListController::setPreferenceValue(const Value& value, PSSpecifier& specifier) {
  if (!table_) return;
  // The qualified call runs PSTableCell's own `setValue`, whatever the cell's class.
  if (PSTableCell* cell = table_->cellForRow(&specifier)) cell->PSTableCell::setValue(value);
}

std::unique_ptr<View> PSListController::loadView() {
  auto view = std::make_unique<View>(Screen::bounds());
  // The view owns the table; `table_` only points to it and is null until this runs.
  table_ = view->addSubview(std::make_unique<TableView>(view->bounds(), *this));
  return view;
}

TableView& PSListController::table() {
  // Called for its effect: loading the view is what sets `table_`.
  view();
  return *table_;
}

void PSListController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  table().reloadData();
}

void PSListController::rowsChanged() {
  if (table_) table_->reloadData();
}

// A getter name the target doesn't know is no error: the value then comes from the target's
// `readPreferenceValue`, as it does for a row with no getter.
Value PSListController::valueForSpecifier(PSSpecifier& row) {
  PSListController& target = row.target() ? *row.target() : *this;
  if (!row.getter().empty())
    if (const Selectors::Getter* g = target.selectors().findGetter(row.getter())) return (*g)(target, row);
  return target.readPreferenceValue(row);
}

void PSListController::setValueForSpecifier(const Value& value, PSSpecifier& row) {
  PSListController& target = row.target() ? *row.target() : *this;
  if (!row.setter().empty()) {
    if (const Selectors::Setter* s = target.selectors().findSetter(row.setter())) {
      (*s)(target, value, row);
      return;
    }
  }
  target.setPreferenceValue(value, row);
}

PSListController* PSListController::openDetailForSpecifier(PSSpecifier& row, bool animated) {
  if (!navigationController()) return nullptr;
  return pushDetail(makeDetailForSpecifier(row), animated);
}

std::unique_ptr<PSListController> PSListController::makeDetailForSpecifier(PSSpecifier& row) {
  std::string cls = row.detailControllerClass();
  if (row.cellType() == PSCellType::LinkList && cls.empty()) cls = "PSListItemsController";
  if (cls.empty()) return nullptr;
  auto next = ClassRegistry::shared().makePage(cls);
  if (!next) return nullptr;
  next->setSpecifier(row.clone());
  next->setParentController(this);
  if (!row.name().empty()) next->setTitle(row.name());
  return next;
}

PSListController* PSListController::pushDetail(std::unique_ptr<PSListController> detail, bool animated) {
  NavigationController* navigation = navigationController();
  if (!navigation || !detail) return nullptr;
  PSListController* raw = detail.get();
  navigation->pushViewController(std::move(detail), animated);
  return raw;
}

std::optional<PSListController::SystemVersions> PSListController::hiddenBySystemVersion(std::string_view) {
  return std::nullopt;
}

void PSListController::didSelectRow(PSSpecifier& row) {
  switch (row.cellType()) {
    case PSCellType::Link:
    case PSCellType::LinkList:
      if (PSListController* opened = openDetailForSpecifier(row))
        TouchLog::shared().note("Pushed " + opened->title());
      else
        TouchLog::shared().note(row.identifier() + " leads to no page");
      break;
    case PSCellType::Button:
      if (performActionForSpecifier(row))
        TouchLog::shared().note("Pressed " + row.identifier());
      else
        TouchLog::shared().note(row.identifier() + " has no action this page handles");
      break;
    default: break;
  }
}

// True means the action was found and called, not that it achieved anything. Unlike values, an
// unknown action has no fallback.
bool PSListController::performActionForSpecifier(PSSpecifier& row) {
  PSListController& target = row.target() ? *row.target() : *this;
  if (row.action().empty()) return false;
  const Selectors::Action* a = target.selectors().findAction(row.action());
  if (!a) return false;
  (*a)(target);
  return true;
}

}  // namespace vl
