#pragma once
// What a page shows: its rows as a user sees them, as text or JSON.

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver/JsonText.h"
#include "host/foundation/Value.h"
#include "host/prefs/PSListController.h"

namespace vl::app {

struct RowReport {
  std::string id, label, cell, cellClass, key, footer;
  Value value;
  bool hasValue = false;
  Array values, titles;
};

struct PageReport {
  std::string page, controller, title;
  std::vector<RowReport> rows;

  static PageReport of(PSListController& page);
  nlohmann::json toJson() const;
  void print(std::ostream& out) const;
};

nlohmann::json toJson(const Value& value);
// A row's value in JSON: a switch's as the boolean it shows, whatever its file
// holds (a negated row keeps 0 or 1 there); other values as `toJson` gives them.
nlohmann::json rowValueJson(std::string_view cell, const Value& value);
// A value as a user reads it on a row: "on"/"off" for switches, the title of a list choice.
std::string shownValue(const RowReport& row);

}  // namespace vl::app
