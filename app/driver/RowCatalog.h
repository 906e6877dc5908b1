#pragma once
// The pane's pages and rows as the settings tools need them: every page with
// the row that opens it, every row of a page (shown now or hidden by another
// setting) with its key, default and range, found by name with the valid
// names listed when a name is wrong.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/driver/Session.h"
#include "host/prefs/PSListController.h"
#include "host/foundation/Result.h"
#include "host/foundation/Value.h"

namespace vl::app {

struct PageEntry {
  std::string page, controller, title;
  std::string fromPage, fromRow;  // the page and row that open it; empty for the first page
};

// A row as its resource list and page describe it.
struct RowFacts {
  std::string page, id, label, cell, cellClass;
  std::string key, domain, notification;
  Value defaultValue;  // in the file's sense, as stored
  bool negate = false;
  std::optional<double> min, max;  // sliders
  Array values, titles;            // choice rows
  bool shown = false;              // on the page now (dependent rows come and go)
  // When the device's system version keeps the row off its page: the versions that show it.
  std::optional<PSListController::SystemVersions> shownOn;
  PSSpecifier* row = nullptr;      // held by the page or the catalog

  bool holdsSetting() const { return !key.empty() && !domain.empty(); }
  // The default as the row shows it ("negate" applied).
  Value shownDefault() const;
  // Why `stored` (a value in the file's sense) is no value the row could hold,
  // as `set` would refuse it: the wrong type, out of range, not a choice.
  // Empty when it fits, or when the row's kind says nothing of its values.
  std::string misfit(const Value& stored) const;
  // Why a row not shown is not: the system versions that show it, else another setting.
  std::string whyHidden() const;
  nlohmann::json toJson() const;
};

// A value as a script wants it: on/off for switches, numbers, codes and choices as stored.
std::string valueText(const RowFacts& row, const Value& value);

class RowCatalog {
 public:
  explicit RowCatalog(Session& session) : session_(session) {}

  // Every page reachable from the first one, in the order a user finds them.
  const std::vector<PageEntry>& pages();
  std::vector<std::string> pageNames();
  // Opens the page of that resource list or class; a bad request naming the pages otherwise.
  Result<PSListController*> openPage(const std::string& name);
  // Every row of the open page but its groups, in resource order; rows the
  // page makes itself follow.
  std::vector<RowFacts> rows(PSListController& page);
  // One row of the open page by id; a bad request naming its rows otherwise.
  Result<RowFacts> row(PSListController& page, const std::string& id);
  // The row's value as the page reads it now.
  static Value value(PSListController& page, const RowFacts& row);
  // Every row that holds a setting, on every page, reached as `walk` says.
  std::vector<RowFacts> settingRows(Session::Walk walk = Session::Walk::Shown);

  static void printPages(const std::vector<PageEntry>& pages, std::ostream& out);
  static void printRows(const std::vector<RowFacts>& rows, std::ostream& out);
  static void printRow(const RowFacts& row, const Value& value, std::ostream& out);

 private:
  Session& session_;
  std::optional<std::vector<PageEntry>> pages_;
  std::vector<SpecifierList> loaded_;  // hidden rows, read again from their lists
};

}  // namespace vl::app
