/*
 * Turns a session's pages and rows into plain records, finds them by name, and checks and words
 * their values. factsOf() copies a row's properties into a RowFacts, which the range, misfit, JSON
 * and printing code reads instead of the row itself; only value() goes back to the row, through
 * the pointer kept in the record. rows() gathers the records of one page, and row() and
 * settingRows() build on it. Page entries are walked once and kept, while row records are made
 * anew on each call.
 */
#include "app/driver/RowCatalog.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <iomanip>
#include <set>
#include <sstream>

#include "app/driver/ExitCodes.h"
#include "app/driver/NearestName.h"
#include "app/driver/RowReport.h"
#include "host/foundation/Joined.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/Printable.h"
#include "host/prefs/PSListController.h"
#include "host/ui/Device.h"

namespace vl::app {

namespace {

std::string numberText(double d) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(d);
}

// Text comes back as it is, rather than in the form describe() gives it, and reals go through
// numberText().
std::string plain(const Value& v) {
  if (const std::string* s = v.asString()) return *s;
  if (v.type() == Value::Type::Real) return numberText(*v.asReal());
  return v.describe();
}

// A limit that is missing or not a number becomes none rather than 0, so the slider counts as open
// on that side.
std::optional<double> number(const Value& v) {
  if (!v.isNumber()) return std::nullopt;
  return v.doubleValue();
}

RowFacts factsOf(const std::string& pageName, PSSpecifier& row, bool shown) {
  RowFacts f;
  f.page = pageName;
  f.id = row.identifier();
  f.label = row.name();
  f.cell = std::string(PSSpecifier::cellTypeName(row.cellType()));
  f.cellClass = row.cellClass();
  // A property that is absent or not text leaves its field empty, which the code below reads as
  // the row having none.
  if (const std::string* s = row.propertyForKey("key").asString()) f.key = *s;
  if (const std::string* s = row.propertyForKey("defaults").asString()) f.domain = *s;
  if (const std::string* s = row.propertyForKey("PostNotification").asString()) f.notification = *s;
  f.defaultValue = row.propertyForKey("default");
  f.negate = row.propertyForKey("negate").boolValue();
  if (row.cellType() == PSCellType::Slider) {
    f.min = number(row.propertyForKey("min"));
    f.max = number(row.propertyForKey("max"));
  }
  f.values = row.values();
  f.titles = row.titles();
  f.shown = shown;
  // Not owned: the pointer is good only as long as the specifier lives, which is why settingRows()
  // clears it.
  f.row = &row;
  return f;
}

bool isSwitch(const RowFacts& r) { return r.cell == "PSSwitchCell"; }

std::string kindText(const RowFacts& r) {
  std::string c = r.cell.size() > 6 ? r.cell.substr(2, r.cell.size() - 6) : r.cell;  // PSSwitchCell -> Switch
  if (!r.cellClass.empty()) c += " (" + r.cellClass + ")";
  return c;
}

std::string choicesText(const RowFacts& r) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < r.values.size(); ++i) {
    std::string v = plain(r.values[i]);
    // Values and titles pair up by position, and a value past the last title stands alone. Value 1
    // titled "Low" reads "1 (Low)"; a title equal to its value is not repeated.
    std::string t = i < r.titles.size() ? plain(r.titles[i]) : v;
    items.push_back(t == v ? v : v + " (" + t + ")");
  }
  return joined(items);
}

std::string rangeText(const RowFacts& r) {
  if (r.cell == "PSLinkListCell") return r.values.empty() ? "" : choicesText(r);
  // Only sliders get limits in factsOf(). A limit that is not known shows as "?", so a minimum of
  // 0 alone reads "0 to ?".
  if (r.min || r.max)
    return (r.min ? numberText(*r.min) : std::string("?")) + " to " + (r.max ? numberText(*r.max) : "?");
  if (isSwitch(r)) return "on, off";
  return {};
}

}  // namespace

// Gives an empty string when the row can hold `stored`, else the reason it cannot. Kinds of cell
// not handled here accept whatever is stored.
std::string RowFacts::misfit(const Value& stored) const {
  const std::string where = "row " + id + " on " + page;
  if (isSwitch(*this)) {
    // The pane writes booleans, and 1 or 0 for a negated row.
    const std::int64_t* n = stored.asInteger();
    if (stored.asBoolean() || (n && (*n == 0 || *n == 1))) return {};
    return where + " is a switch: it holds true or false (or 1 or 0)";
  }
  if (cell == "PSSliderCell") {
    const bool number = stored.asInteger() || stored.asReal() || stored.asWideInteger();
    const double v = stored.doubleValue();
    // Both limits belong to the range: from 0 to 1, 1 fits and 1.5 does not. A wide integer is
    // refused even when the row has no limits.
    if (number && !stored.asWideInteger() && (!min || v >= *min) && (!max || v <= *max)) return {};
    return where + " takes a number" + (min || max ? " from " + rangeText(*this) : std::string());
  }
  if (cell == "PSLinkListCell") {
    // With no choices known there is nothing to compare with, so no value is refused.
    if (values.empty()) return {};
    for (const Value& v : values)
      if (v == stored || (v.asInteger() && stored.asReal() && *stored.asReal() == v.doubleValue())) return {};
    return where + " takes one of " + choicesText(*this);
  }
  if (cell == "PSEditTextCell") return stored.isString() ? std::string() : where + " takes text";
  if (cell == "PSLinkCell" && holdsSetting()) {
    // A link row that keeps a setting keeps what its page edits: a colour
    // code, when its default is one.
    auto code = [](const Value& v) {
      const std::string* s = v.asString();
      // The whole text must be "#" and six hex digits, in either case: "#1f334a" passes, "#fff"
      // does not.
      return s && s->size() == 7 && (*s)[0] == '#' &&
             std::all_of(s->begin() + 1, s->end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    };
    if (code(defaultValue)) return code(stored) ? std::string() : where + " takes a colour code such as #1f334a";
    return stored.isString() ? std::string() : where + " takes text";
  }
  return {};
}

// For a hidden row only. Without a version range in `shownOn`, the cause is taken to be another
// setting; with from 11 and below 13 the text says "from 11 and below 13".
std::string RowFacts::whyHidden() const {
  if (!shownOn) return "another setting hides it now";
  std::string versions;
  if (!shownOn->from.empty()) versions = "from " + shownOn->from;
  if (!shownOn->below.empty()) versions += (versions.empty() ? "below " : " and below ") + shownOn->below;
  return "shown only on system versions " + versions + "; this device reports " + printable(Device::systemVersion()) +
         " (--system-version chooses another)";
}

// The default as the row shows it, not as the file holds it: for a negated row a default of true
// comes back as 0, which valueText() words as "off" on a switch.
Value RowFacts::shownDefault() const {
  if (!negate) return defaultValue;
  return Value(defaultValue.boolValue() ? 0 : 1);
}

std::string valueText(const RowFacts& row, const Value& value) {
  if (value.isNone()) return {};
  if (isSwitch(row)) return value.boolValue() ? "on" : "off";
  return plain(value);
}

// Fields that are empty or not set are left out, except that a link list has "values" and "titles"
// even when they are empty.
nlohmann::json RowFacts::toJson() const {
  nlohmann::json j{{"page", page}, {"id", id}, {"label", label}, {"cell", cell}, {"shown", shown}};
  if (!cellClass.empty()) j["cellClass"] = cellClass;
  if (!key.empty()) j["key"] = key;
  if (!domain.empty()) j["domain"] = domain;
  if (!notification.empty()) j["notification"] = notification;
  if (!defaultValue.isNone()) j["default"] = rowValueJson(cell, shownDefault());
  if (negate) j["negate"] = true;
  if (min) j["min"] = *min;
  if (max) j["max"] = *max;
  if (cell == "PSLinkListCell") {
    j["values"] = app::toJson(Value(values));
    j["titles"] = app::toJson(Value(titles));
  }
  return j;
}

// The walk is made on the first call only; later calls return the same entries, so pages that
// change afterwards are not seen here.
const std::vector<PageEntry>& RowCatalog::pages() {
  if (!pages_) {
    pages_.emplace();
    session_.walkPages([&](PSListController& page) {
      PageEntry e;
      e.controller = page.className();
      e.page = Session::listNameOf(page);
      if (e.page.empty()) e.page = e.controller;
      e.title = page.title();
      // A page without a parent keeps `fromPage` empty, which printPages() words as "the first
      // page".
      if (PSListController* parent = page.parentController()) {
        e.fromPage = Session::listNameOf(*parent);
        if (page.specifier()) e.fromRow = page.specifier()->identifier();
      }
      pages_->push_back(std::move(e));
      return false;
    });
  }
  return *pages_;
}

std::vector<std::string> RowCatalog::pageNames() {
  std::vector<std::string> names;
  for (const PageEntry& e : pages()) names.push_back(e.page);
  return names;
}

// An empty name opens the root page. The failure tells two cases apart: a resource list that is
// there but cannot be read is a plain Failure, while an unknown name is a bad request with a
// suggestion and the list of pages.
Result<PSListController*> RowCatalog::openPage(const std::string& name) {
  PSListController* page = name.empty() ? &session_.openRoot() : session_.openPage(name);
  if (!page) {
    // A page whose resource list the user spoiled is still asked for rightly:
    // say which file to mend rather than that there is no such page.
    if (!name.empty() && name.find('/') == std::string::npos && name.front() != '.') {
      // Names with a slash or a leading dot do not get this far, so the path names a file directly
      // in the bundle's folder.
      const std::string list = session_.bundle().bundlePath + "/" + name + ".plist";
      auto read = PlistFile::read(list);
      // Only a list that is there is spoiled: a name too long for a file names no list.
      std::error_code unknown;
      if (!read.ok() && !PlistFile::isAbsent(read.failure()) && std::filesystem::exists(list, unknown))
        return Failure{"page \"" + name + "\" cannot be shown: cannot read its resource list " + list + ": " +
                       read.reason() + " (velumine-prefs init --reset installs it again)"};
    }
    // A name in the wrong case is suggested, not taken: names are exact everywhere else (scripts, completion).
    std::vector<std::string> names;
    for (const PageEntry& e : pages()) {
      names.push_back(e.page);
      // Class names are candidates as well, so a slip in either kind of name can find its
      // suggestion.
      if (e.controller != e.page) names.push_back(e.controller);
    }
    return badRequest("no page \"" + printable(name) + "\"." + didYouMean(name, names) +
                      " Pages: " + joined(session_.pageNames()));
  }
  return page;
}

// Lists the rows of the page's resource list in the list's order, hidden ones included, then those
// the page shows beyond it. Group rows are left out.
std::vector<RowFacts> RowCatalog::rows(PSListController& page) {
  std::string pageName = Session::listNameOf(page);
  if (pageName.empty()) pageName = std::string(page.className());
  std::vector<RowFacts> out;
  std::set<std::string> listed;
  auto add = [&](PSSpecifier& row, bool shown) {
    if (row.cellType() == PSCellType::Group) return;
    out.push_back(factsOf(pageName, row, shown));
    // Set for hidden rows alone; whyHidden() reads it to tell a version range from another
    // setting.
    if (!shown) out.back().shownOn = page.hiddenBySystemVersion(row.identifier());
  };
  std::string list = Session::listNameOf(page);
  if (!list.empty()) {
    // The list read again: rows another setting hides are there too. A row
    // the page shows is taken as shown, with what the page filled in (choices).
    SpecifierList& fresh = loaded_.emplace_back(page.loadSpecifiersFromPlistName(list, &page));
    // The record of a hidden row points into this fresh list, so the list is kept in `loaded_` and
    // outlives the call.
    for (auto& row : fresh) {
      listed.insert(row->identifier());
      PSSpecifier* shown = page.specifierForID(row->identifier());
      add(shown ? *shown : *row, shown != nullptr);
    }
  }
  // Rows whose identifiers are not in the list come last. A page without a list name has all its
  // rows taken from here.
  for (auto& row : page.specifiers())
    if (!listed.count(row->identifier())) add(*row, true);
  return out;
}

// Hidden rows are found too, so the caller gets their record instead of a "no row" failure. The
// identifiers passed on the way serve the suggestion and the message.
Result<RowFacts> RowCatalog::row(PSListController& page, const std::string& id) {
  std::vector<RowFacts> all = rows(page);
  std::vector<std::string> ids;
  for (RowFacts& r : all) {
    if (r.id == id) return std::move(r);
    ids.push_back(r.id);
  }
  std::string pageName = Session::listNameOf(page);
  return badRequest("no row \"" + printable(id) + "\" on " + pageName + "." + didYouMean(id, ids) +
                    " Rows: " + joined(ids));
}

// None, without asking the page, for a record whose row was cleared, as settingRows() does, or for
// a row with neither key nor getter.
Value RowCatalog::value(PSListController& page, const RowFacts& row) {
  if (!row.row || (row.key.empty() && row.row->getter().empty())) return {};
  return page.valueForSpecifier(*row.row);
}

std::vector<RowFacts> RowCatalog::settingRows(Session::Walk walk) {
  // One walk: each page is built once, its rows taken as it is shown.
  std::vector<RowFacts> all;
  session_.walkPages([&](PSListController& page) {
    for (RowFacts& r : rows(page)) {
      // The walk closes the page: its rows are not to be reached any more.
      r.row = nullptr;
      if (r.holdsSetting()) all.push_back(std::move(r));
    }
    return false;
  }, walk);
  return all;
}

void RowCatalog::printPages(const std::vector<PageEntry>& pages, std::ostream& out) {
  std::size_t pageWidth = 4, titleWidth = 5;
  for (const PageEntry& e : pages) {
    pageWidth = std::max(pageWidth, e.page.size());
    titleWidth = std::max(titleWidth, e.title.size());
  }
  for (const PageEntry& e : pages) {
    out << std::left << std::setw(static_cast<int>(pageWidth)) << printable(e.page) << "  "
        << std::setw(static_cast<int>(titleWidth)) << printable(e.title) << "  ";
    if (e.fromPage.empty())
      out << "the first page";
    else
      out << "from " << printable(e.fromPage) << " " << printable(e.fromRow);
    out << '\n';
  }
}

void RowCatalog::printRows(const std::vector<RowFacts>& rows, std::ostream& out) {
  if (rows.empty()) {
    out << "No rows: the page draws its own content\n";
    return;
  }
  std::size_t idWidth = 2, kindWidth = 4, keyWidth = 3, defaultWidth = 7;
  // Every row is measured before the first is printed, since the columns must fit the widest
  // entry. The default is measured in the same wording it is printed in.
  for (const RowFacts& r : rows) {
    idWidth = std::max(idWidth, r.id.size());
    kindWidth = std::max(kindWidth, kindText(r).size());
    keyWidth = std::max(keyWidth, r.key.size());
    defaultWidth = std::max(defaultWidth, valueText(r, r.shownDefault()).size());
  }
  auto w = [](std::size_t n) { return static_cast<int>(n); };
  out << std::left << std::setw(w(idWidth)) << "ROW" << "  " << std::setw(w(kindWidth)) << "KIND" << "  "
      << std::setw(w(keyWidth)) << "KEY" << "  " << std::setw(w(defaultWidth)) << "DEFAULT" << "  RANGE\n";
  for (const RowFacts& r : rows) {
    // Each line is built apart from `out` so that its padding can be cut before printing.
    std::ostringstream line;
    line << std::left << std::setw(w(idWidth)) << r.id << "  " << std::setw(w(kindWidth)) << kindText(r) << "  "
         << std::setw(w(keyWidth)) << r.key << "  " << std::setw(w(defaultWidth)) << valueText(r, r.shownDefault());
    if (std::string range = rangeText(r); !range.empty()) line << "  " << range;
    if (!r.shown) line << "  (hidden now)";
    std::string text = line.str();
    // Cuts the spaces that padding leaves when no range follows. For a line of spaces alone, npos
    // + 1 wraps to 0 and the text comes out empty.
    out << printable(text.substr(0, text.find_last_not_of(' ') + 1)) << '\n';
  }
}

void RowCatalog::printRow(const RowFacts& r, const Value& value, std::ostream& out) {
  out << printable(r.id) << " on " << printable(r.page) << (r.label.empty() ? "" : ": \"" + printable(r.label) + "\"")
      << '\n';
  out << "  kind:         " << printable(kindText(r)) << '\n';
  if (!r.key.empty()) {
    out << "  key:          " << printable(r.key);
    if (!r.domain.empty()) out << " in " << printable(r.domain);
    out << '\n';
  }
  if (r.negate) out << "  negated:      the file holds the opposite of what the row shows\n";
  if (!r.defaultValue.isNone()) out << "  default:      " << printable(valueText(r, r.shownDefault())) << '\n';
  if (std::string range = rangeText(r); !range.empty())
    out << (r.cell == "PSLinkListCell" ? "  choices:      " : "  range:        ") << printable(range) << '\n';
  if (!r.notification.empty()) out << "  notification: " << printable(r.notification) << '\n';
  // A row that holds a setting gets this line even when `value` is none, with nothing after the
  // label; other rows get it only when there is a value.
  if (!value.isNone() || r.holdsSetting()) out << "  value:        " << printable(valueText(r, value)) << '\n';
  out << "  shown:        " << (r.shown ? "yes" : "no, " + r.whyHidden()) << '\n';
}

}  // namespace vl::app
