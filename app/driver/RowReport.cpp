#include "app/driver/RowReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iomanip>

#include "app/driver/Session.h"
#include "host/foundation/Printable.h"

namespace vl::app {

nlohmann::json toJson(const Value& v) {
  switch (v.type()) {
    case Value::Type::None: return nullptr;
    case Value::Type::Boolean: return *v.asBoolean();
    case Value::Type::Integer: return *v.asInteger();
    case Value::Type::Real: {
      // JSON has no number for these: the property list's own spellings.
      double d = *v.asReal();
      if (std::isnan(d)) return "nan";
      if (std::isinf(d)) return d > 0 ? "+infinity" : "-infinity";
      return d;
    }
    case Value::Type::WideInteger: {
      // Up to 2^64-1 an exact number; past that a string of the digits, since
      // JSON readers would lose them.
      const std::string& digits = v.asWideInteger()->digits;
      std::uint64_t u = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), u);
      // Both tests are needed: overflow sets ec, while a stray character only stops the parse
      // early. 18446744073709551615 becomes a number and 18446744073709551616 stays a string, as
      // does a negative number, because an unsigned parse takes no minus sign.
      if (ec == std::errc() && end == digits.data() + digits.size()) return u;
      return digits;
    }
    case Value::Type::String: return *v.asString();
    case Value::Type::Array: {
      nlohmann::json a = nlohmann::json::array();
      for (const Value& item : *v.asArray()) a.push_back(toJson(item));
      return a;
    }
    case Value::Type::Dictionary: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& [k, item] : *v.asDictionary()) o[k] = toJson(item);
      return o;
    }
    // Types without a JSON counterpart above are written as their description.
    default: return v.describe();
  }
}

nlohmann::json rowValueJson(std::string_view cell, const Value& value) {
  if (cell == "PSSwitchCell" && !value.isNone()) return value.boolValue();  // as the switch shows it
  return toJson(value);
}

// Groups are kept as rows here, since print and toJson show them too. The page must be open, as
// values are read through it.
PageReport PageReport::of(PSListController& page) {
  PageReport report;
  report.controller = std::string(page.className());
  report.page = Session::listNameOf(page);
  if (report.page.empty()) report.page = report.controller;
  report.title = page.title();
  for (auto& owned : page.specifiers()) {
    PSSpecifier& row = *owned;
    RowReport r;
    r.id = row.identifier();
    r.label = row.name();
    r.cell = std::string(PSSpecifier::cellTypeName(row.cellType()));
    r.cellClass = row.cellClass();
    if (const std::string* key = row.propertyForKey("key").asString()) r.key = *key;
    if (const std::string* footer = row.propertyForKey("footerText").asString()) r.footer = *footer;
    // A row with neither key nor getter has nothing to read. hasValue keeps that apart from a row
    // that was read and gave None: shownValue returns an empty string for the first and "(none)"
    // for the second.
    if (!r.key.empty() || !row.getter().empty()) {
      r.value = page.valueForSpecifier(row);
      r.hasValue = true;
    }
    r.values = row.values();
    r.titles = row.titles();
    report.rows.push_back(std::move(r));
  }
  return report;
}

nlohmann::json PageReport::toJson() const {
  nlohmann::json rowsJson = nlohmann::json::array();
  for (const RowReport& r : rows) {
    nlohmann::json j;
    j["id"] = r.id;
    j["label"] = r.label;
    j["cell"] = r.cell;
    if (!r.cellClass.empty()) j["cellClass"] = r.cellClass;
    if (!r.key.empty()) j["key"] = r.key;
    if (r.hasValue && !r.value.isNone()) j["value"] = rowValueJson(r.cell, r.value);
    if (!r.footer.empty()) j["footer"] = r.footer;
    if (r.cell == "PSLinkListCell") {
      j["values"] = app::toJson(Value(r.values));
      j["titles"] = app::toJson(Value(r.titles));
    }
    rowsJson.push_back(std::move(j));
  }
  return {{"page", page}, {"controller", controller}, {"title", title}, {"rows", rowsJson}};
}

std::string shownValue(const RowReport& row) {
  if (!row.hasValue) return {};
  if (row.value.isNone()) return "(none)";
  if (row.cell == "PSSwitchCell") return row.value.boolValue() ? "on" : "off";
  if (row.cell == "PSLinkListCell") {
    // Stops at the shorter of the two arrays, so a value without a title is not matched and falls
    // through to its plain form. Numbers are also compared as doubles, which lets a stored 1.0
    // match a choice written as 1.
    for (std::size_t i = 0; i < row.values.size() && i < row.titles.size(); ++i)
      if (row.values[i] == row.value ||
          (row.values[i].isNumber() && row.value.isNumber() &&
           row.values[i].doubleValue() == row.value.doubleValue())) {
        std::string title = row.titles[i].asString() ? *row.titles[i].asString() : row.titles[i].describe();
        // Theme choices are their own titles: "Vinyl", not "Vinyl ("Vinyl")".
        if (row.value.asString() && *row.value.asString() == title) return title;
        // The stored value follows the title, as in Dark ("dark").
        return title + " (" + row.value.describe() + ")";
      }
  }
  if (const std::string* s = row.value.asString()) return *s;
  return row.value.describe();
}

namespace {

// The titles a list row offers; a long list is cut short on screen (`--json` has them all).
std::string choices(const RowReport& r) {
  // With 15 titles, the first 12 are listed and then ", ... (15 in all)"; exactly 12 are listed
  // without that ending.
  constexpr std::size_t kShown = 12;
  if (r.titles.empty()) return "(none)";
  std::string s;
  for (std::size_t i = 0; i < r.titles.size() && i < kShown; ++i) {
    const Value& t = r.titles[i];
    s += (i ? ", " : "") + (t.asString() ? *t.asString() : t.describe());
  }
  if (r.titles.size() > kShown) s += ", ... (" + std::to_string(r.titles.size()) + " in all)";
  return s;
}

}  // namespace

void PageReport::print(std::ostream& out) const {
  out << (title.empty() ? page : title) << "  [" << controller;
  if (page != controller) out << ", " << page;
  out << "]\n";
  std::size_t idWidth = 2, labelWidth = 5;
  for (const RowReport& r : rows) {
    idWidth = std::max(idWidth, r.id.size());
    labelWidth = std::max(labelWidth, r.label.size());
  }
  auto cellName = [](const RowReport& r) {
    std::string c = r.cell.size() > 6 ? r.cell.substr(2, r.cell.size() - 6) : r.cell;  // PSSwitchCell -> Switch
    if (!r.cellClass.empty()) c += " (" + r.cellClass + ")";
    return c;
  };
  for (const RowReport& r : rows) {
    bool group = r.cell == "PSGroupCell";
    out << (group ? "" : "  ") << std::left << std::setw(static_cast<int>(idWidth) + (group ? 2 : 0)) << printable(r.id)
        << "  " << std::setw(static_cast<int>(labelWidth)) << printable(r.label) << "  " << std::setw(10)
        << printable(cellName(r));
    // Values come from the settings file: printed with control characters escaped.
    std::string v = printable(shownValue(r));
    if (!v.empty()) out << "  " << v;
    out << '\n';
    if (!r.footer.empty()) out << std::string(idWidth + 4, ' ') << "footer: " << printable(r.footer) << '\n';
    if (r.cell == "PSLinkListCell") out << std::string(idWidth + 4, ' ') << "choices: " << printable(choices(r)) << '\n';
  }
}

}  // namespace vl::app
