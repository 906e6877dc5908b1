#pragma once
// A settings page: its live row list, the row operations pages use, and the
// value path between rows and the store. Pages own their rows; the table
// shows them.

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/foundation/Value.h"
#include "host/prefs/PSSpecifier.h"
#include "host/prefs/ResourceList.h"
#include "host/prefs/Selectors.h"
#include "host/ui/ViewController.h"

namespace vl {

class TableView;

class PSListController : public ViewController {
 public:
  static constexpr std::ptrdiff_t NotFound = std::numeric_limits<std::ptrdiff_t>::max();

  // A row inserted or removed since the host last looked (the host shows them sliding).
  struct RowChange {
    enum Kind { Inserted, Removed } kind;
    std::string id;
    bool animated;
  };

  PSListController();
  ~PSListController() override;
  std::string_view className() const override { return "PSListController"; }
  static const Selectors& classSelectors();
  virtual const Selectors& selectors() const { return classSelectors(); }

  // The live row list, made on first request. The base makes an empty one.
  virtual SpecifierList& specifiers();
  // New row objects for every call, in resource order; none when the list is missing.
  SpecifierList loadSpecifiersFromPlistName(std::string_view name, PSListController* target);

  PSSpecifier* specifierForID(std::string_view id);
  std::ptrdiff_t indexOfSpecifierID(std::string_view id);
  std::ptrdiff_t indexOfSpecifier(const PSSpecifier* row);
  PSSpecifier* specifierAtIndex(std::size_t index);

  // Directly after the anchor (at the end when the anchor is not shown).
  void insertSpecifier(std::unique_ptr<PSSpecifier> row, PSSpecifier* after, bool animated);
  void addSpecifier(std::unique_ptr<PSSpecifier> row, bool animated);
  // A group row takes the rows of its group with it. A row not shown: nothing.
  void removeSpecifier(PSSpecifier* row, bool animated);
  void removeSpecifierID(std::string_view id, bool animated);
  // Empties the list, asks `specifiers` again and shows every row with its value.
  void reloadSpecifiers();
  // The row (matched by identity, else by id) re-reads its value.
  void reloadSpecifier(const PSSpecifier& row);

  virtual Value readPreferenceValue(PSSpecifier& specifier);
  virtual void setPreferenceValue(const Value& value, PSSpecifier& specifier);

  // The row that opened this page (the page keeps its own copy) and the page it is on.
  PSSpecifier* specifier() const { return specifier_.get(); }
  void setSpecifier(std::unique_ptr<PSSpecifier> row) { specifier_ = std::move(row); }
  PSListController* parentController() const { return _parentController; }
  void setParentController(PSListController* parent) { _parentController = parent; }
  // The first resource list this page loaded rows from; empty if none.
  const std::string& loadedListName() const { return loadedListName_; }
  const std::string& bundlePath() const { return bundlePath_; }
  void setBundlePath(std::string path) { bundlePath_ = std::move(path); }

  TableView& table();
  void viewWillAppear(bool animated) override;

  // --- The host's side, as a finger reaches it ---------------------------
  // The row's value: through its getter selector on its page, else readPreferenceValue.
  Value valueForSpecifier(PSSpecifier& row);
  // A changed control: through the row's setter selector on its page, else setPreferenceValue.
  void setValueForSpecifier(const Value& value, PSSpecifier& row);
  // A tapped button row: its action selector on its page. False when nothing handles it.
  bool performActionForSpecifier(PSSpecifier& row);
  // Pushes the page a link or list row leads to on this page's navigation stack;
  // the new page keeps a copy of the row. None when the row leads nowhere.
  PSListController* openDetailForSpecifier(PSSpecifier& row, bool animated = true);
  // The page the row leads to, made as `openDetailForSpecifier` makes it but
  // not shown; none when the row leads nowhere.
  std::unique_ptr<PSListController> makeDetailForSpecifier(PSSpecifier& row);
  // Shows a page `makeDetailForSpecifier` made on this page's navigation stack.
  PSListController* pushDetail(std::unique_ptr<PSListController> detail, bool animated = true);
  // A finger lifted on a row's cell: a link or list row pushes its page, a
  // button row sends its action. What it did is noted in the TouchLog.
  virtual void didSelectRow(PSSpecifier& row);
  // The system versions that show the row of that id, when the device's
  // version is what keeps it off the page now; none otherwise (the base: the
  // version decides nothing). Either bound may be empty: none that side.
  struct SystemVersions {
    std::string from, below;
  };
  virtual std::optional<SystemVersions> hiddenBySystemVersion(std::string_view rowId);
  std::vector<RowChange> takeRowChanges() { return std::exchange(rowChanges_, {}); }

 protected:
  std::unique_ptr<View> loadView() override;

  // The live list; absent until `specifiers` first makes it.
  std::optional<SpecifierList> _specifiers;
  PSListController* _parentController = nullptr;

 private:
  void rowsChanged();

  std::unique_ptr<PSSpecifier> specifier_;
  std::string bundlePath_;
  std::string loadedListName_;
  TableView* table_ = nullptr;
  std::vector<RowChange> rowChanges_;
};

}  // namespace vl
