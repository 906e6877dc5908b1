/*
 * Collects what happened between two reports and gives it out once, as text lines or as JSON
 * members. Callers hand in row moves and unchanged keys; writes and posted names are pulled in by
 * gather() from the session and the Darwin notification center. Each of empty(), print() and
 * addTo() gathers first. The last two then clear everything, so the next report starts from
 * nothing, while empty() leaves what it gathered for them to say.
 */
#include "app/driver/ActionReport.h"

#include <filesystem>

#include "app/driver/RowReport.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/PlistName.h"
#include "host/foundation/Printable.h"

namespace vl::app {

ActionReport::ActionReport(Session& session)
    : session_(session), postedFrom_(NotifyCenter::darwin().postedSequence()) {
  session_.recordWrites();
  session_.takeWrites();  // made before the report began
}

void ActionReport::moved(const std::string& row, bool in) { moved_.emplace_back(row, in); }

// Asking again for the same key of the same domain replaces the earlier value, so the key gets one
// line.
void ActionReport::unchanged(const std::string& domain, const std::string& key, const Value& stored) {
  unchanged_.insert_or_assign(Key{domain, key}, stored);
}

void ActionReport::gather() {
  for (const PlistFile::Written& w : session_.takeWrites()) {
    const std::string domain(plistStem(std::filesystem::path(w.path).filename().string()));
    // Only the last write of a key survives: stored as 1, then as 2, it is said once with 2, and
    // stored then removed it is said as removed. A value of type none counts as a removal too. A
    // file name with an empty stem leaves the whole path as the domain.
    for (const auto& [key, value] : w.changes)
      written_.insert_or_assign(Key{domain.empty() ? w.path : domain, key},
                                value && !value->isNone() ? value : std::nullopt);
  }
  for (std::string& name : NotifyCenter::darwin().postedSince(postedFrom_)) posted_.push_back(std::move(name));
}

// A null `value` leaves out the " = VALUE" part. `planned` has no effect on Unchanged, and a
// removal says no value even if given one.
std::string ActionReport::line(Did did, const std::string& key, const Value* value, const std::string& domain,
                               bool planned) {
  const std::string shownValue = value ? " = " + printable(value->describe()) : std::string();
  switch (did) {
    case Did::Stored: return (planned ? "Would store " : "Stored ") + printable(key) + shownValue + " in " + printable(domain);
    case Did::Removed: return (planned ? "Would remove " : "Removed ") + printable(key) + " from " + printable(domain);
    case Did::Unchanged: break;
  }
  return "Unchanged " + printable(key) + shownValue + " in " + printable(domain);
}

std::string ActionReport::postedLine(const std::string& name, bool planned) {
  return (planned ? "Would post " : "Posted ") + printable(name);
}

void ActionReport::clear() {
  moved_.clear();
  written_.clear();
  unchanged_.clear();
  posted_.clear();
}

bool ActionReport::empty() {
  gather();
  return moved_.empty() && written_.empty() && unchanged_.empty() && posted_.empty();
}

void ActionReport::print(std::ostream& out) {
  gather();
  for (const auto& [row, in] : moved_)
    out << (in ? "+ " : "- ") << printable(row) << (in ? " slides in\n" : " slides out\n");
  for (const auto& [at, value] : written_)
    out << line(value ? Did::Stored : Did::Removed, at.second, value ? &*value : nullptr, at.first) << '\n';
  for (const auto& [at, value] : unchanged_) out << line(Did::Unchanged, at.second, &value, at.first) << '\n';
  for (const std::string& name : posted_) out << postedLine(name) << '\n';
  clear();
}

void ActionReport::addTo(nlohmann::json& document) {
  gather();
  nlohmann::json moved = nlohmann::json::array(), stored = nlohmann::json::object(),
                 removed = nlohmann::json::array(), unchanged = nlohmann::json::array();
  for (const auto& [row, in] : moved_) moved.push_back({{"row", row}, {"did", in ? "slides in" : "slides out"}});
  for (const auto& [at, value] : written_) {
    if (value)
      stored[at.second] = toJson(*value);
    else
      removed.push_back(at.second);
  }
  for (const auto& [at, value] : unchanged_) unchanged.push_back(at.second);
  document["moved"] = std::move(moved);
  document["stored"] = std::move(stored);
  document["removed"] = std::move(removed);
  document["unchanged"] = std::move(unchanged);
  document["posted"] = posted_;
  clear();
}

}  // namespace vl::app
