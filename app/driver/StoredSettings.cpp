#include "app/driver/StoredSettings.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/driver/ExitCodes.h"
#include "host/foundation/AtomicFile.h"
#include "host/foundation/Joined.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/Printable.h"
#include "host/prefs/PSRootController.h"

namespace vl::app {

namespace {

// An empty path means the domain cannot be a file name; it is refused here, before anything is
// read or written.
Result<std::string> pathOf(const std::string& domain) {
  std::string path = PSRootController::settingsPath(domain);
  if (path.empty()) return badRequest("\"" + domain + "\" cannot name a settings file");
  return path;
}

Status saved(const Status& r) {
  if (r.ok()) return {};
  return couldNotSave(r.failure());
}

// A write that failed, unless only its folder's flush did: then the change is
// in place, noted in `change` to be reported after what the command did.
Status written(const Status& r, SettingsChange& change) {
  // Success is returned so that `VL_TRY` in the callers goes on to post; the failure travels in
  // `change` instead.
  if (!r.ok() && AtomicFile::isNotFlushed(r.failure())) {
    change.notFlushed = couldNotSave(r.failure());
    return {};
  }
  return saved(r);
}

// The notification of every row in `domain` whose key changed; each name once.
std::vector<std::string> notificationsFor(const std::vector<std::string>& changed, const std::string& domain,
                                          const std::vector<RowFacts>& rows) {
  std::set<std::string> keys(changed.begin(), changed.end()), seen;
  std::vector<std::string> names;
  for (const RowFacts& r : rows)
    if (r.domain == domain && keys.count(r.key) && !r.notification.empty() && seen.insert(r.notification).second)
      names.push_back(r.notification);
  return names;
}

// Posts, after the write, the notification of every row in `domain` whose key changed; each name once.
std::vector<std::string> postFor(const std::vector<std::string>& changed, const std::string& domain,
                                 const std::vector<RowFacts>& rows) {
  std::vector<std::string> posted = notificationsFor(changed, domain, rows);
  for (const std::string& name : posted) NotifyCenter::darwin().post(name);
  return posted;
}

// Keys with different values or present on one side. For {A:1, B:2} and {B:3, C:4} the first loop
// finds A and B, the second adds C; it skips keys found in `a`, so none is listed twice.
std::vector<std::string> differingKeys(const Dictionary& a, const Dictionary& b) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : a)
    if (auto it = b.find(k); it == b.end() || !(it->second == v)) keys.push_back(k);
  for (const auto& [k, v] : b)
    if (!a.count(k)) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The first object in `v` that no setting means anything by.
const Opaque* opaqueIn(const Value& v) {
  // Searches arrays and dictionaries to any depth. The pointer returned leads into `v` and is good
  // only as long as `v` is.
  if (const Opaque* o = v.asOpaque()) return o;
  if (const Array* a = v.asArray())
    for (const Value& item : *a)
      if (const Opaque* o = opaqueIn(item)) return o;
  if (const Dictionary* d = v.asDictionary())
    for (const auto& [k, item] : *d)
      if (const Opaque* o = opaqueIn(item)) return o;
  return nullptr;
}

}  // namespace

Failure couldNotSave(const Failure& write) {
  const std::string path = printable(write.path), reason = printable(write.reason);
  if (AtomicFile::isNotFlushed(write)) return Failure{path + ": " + reason};
  // Cuts six characters from the front, so a past-limits reason has to begin with "read: ".
  if (PlistFile::isPastLimits(write))
    return Failure{"could not save " + path + ": " + reason.substr(std::string_view("read: ").size()) +
                   "; `reset --all` or `load FILE` set it aside and start anew"};
  return Failure{"could not save " + path + ": " + reason};
}

std::string setAsideWarning(const PlistFile::SetAside& kept) {
  return printable(kept.path) + " could not be read (" + printable(kept.why) + "): kept it aside as " +
         printable(kept.keptAs) + "; a new " + printable(kept.path) + " takes its place";
}

// Domains are gathered once each in row order, which is also the order the messages list them in.
Result<std::string> StoredSettings::domainOf(const std::vector<RowFacts>& rows, const std::string& chosen) {
  std::vector<std::string> domains;
  for (const RowFacts& r : rows)
    if (r.holdsSetting() && std::find(domains.begin(), domains.end(), r.domain) == domains.end())
      domains.push_back(r.domain);
  if (!chosen.empty()) {
    if (std::find(domains.begin(), domains.end(), chosen) != domains.end()) return chosen;
    return badRequest("no rows keep settings in \"" + chosen + "\". Domains: " + joined(domains));
  }
  // Without a choice, one domain is the answer and several are a bad request. None at all is a
  // plain failure, since no other choice by the user would help.
  if (domains.size() == 1) return domains.front();
  if (domains.empty()) return Failure{"no row of the pane keeps a setting"};
  return badRequest("the rows keep settings in several files; choose one with --domain: " + joined(domains));
}

Result<std::vector<SettingsChange>> StoredSettings::reset(const std::vector<RowFacts>& rows) {
  // Grouping by domain gives one write per file however many rows share it, and the set drops keys
  // named by two rows.
  std::map<std::string, std::set<std::string>> keysByDomain;
  for (const RowFacts& r : rows)
    if (r.holdsSetting()) keysByDomain[r.domain].insert(r.key);
  std::vector<SettingsChange> changes;
  for (const auto& entry : keysByDomain) {
    // Named, not bound: a lambda below uses them, and not every compiler lets it capture a binding.
    const std::string& domain = entry.first;
    const std::set<std::string>& keys = entry.second;
    VL_TRY_ASSIGN(const std::string path, pathOf(domain));
    SettingsChange change{path, {}, {}};
    // A file that holds none of the keys is left as it is: nothing to put back.
    auto now = PlistFile::read(path);
    // Starts true for a file that is there but cannot be read, so the update deals with it instead
    // of the reset passing as nothing to do. An absent file leaves it false, and no update is
    // made.
    bool any = !now.ok() && !PlistFile::isAbsent(now.failure());
    for (const std::string& key : keys) any = any || (now.ok() && now->count(key));
    if (any) {
      VL_TRY(written(PlistFile::update(path, [&](Dictionary& d) {
        for (const std::string& key : keys)
          if (d.erase(key)) change.changed.push_back(key);
      }), change));
      change.posted = postFor(change.changed, domain, rows);
    }
    // A domain that needed no write is still listed, with no changed keys. A failure ends the
    // whole call, with domains earlier in name order already written and posted.
    changes.push_back(std::move(change));
  }
  return changes;
}

Result<SettingsChange> StoredSettings::resetAll(const std::string& domain, const std::vector<RowFacts>& rows,
                                                bool everything) {
  VL_TRY_ASSIGN(const std::string path, pathOf(domain));
  SettingsChange change{path, {}, {}};
  // With no file there is nothing to remove, so the update is not called.
  if (auto now = PlistFile::read(path); !now.ok() && PlistFile::isAbsent(now.failure())) return change;
  std::set<std::string> owned;
  for (const RowFacts& r : rows)
    if (r.holdsSetting() && r.domain == domain) owned.insert(r.key);
  // The whole file is being put back, so one past the reader's limits is set aside.
  VL_TRY(written(PlistFile::update(path, [&](Dictionary& d) {
    // Both lists start afresh, so they describe this run of the callback alone.
    change.changed.clear();
    change.kept.clear();
    for (auto it = d.begin(); it != d.end();) {
      if (everything || owned.count(it->first)) {
        // The key is copied before `erase` destroys the entry, and the iterator goes on from what
        // `erase` returns.
        change.changed.push_back(it->first);
        it = d.erase(it);
      } else {
        change.kept.push_back((it++)->first);
      }
    }
  }, PlistFile::PastLimits::SetAside), change));
  change.posted = postFor(change.changed, domain, rows);
  return change;
}

Result<Dictionary> StoredSettings::read(const std::string& domain) {
  VL_TRY_ASSIGN(const std::string path, pathOf(domain));
  auto r = PlistFile::read(path);
  // Only absence reads as no entries; other failures are returned, so a damaged file is not taken
  // for an empty one.
  if (!r.ok() && PlistFile::isAbsent(r.failure())) return Dictionary{};
  if (!r.ok()) return Failure{"cannot read " + path + ": " + r.reason()};
  return std::move(*r);
}

Result<SettingsChange> StoredSettings::load(const std::string& file, const std::string& domain,
                                            const std::vector<RowFacts>& rows, bool dryRun) {
  const std::string shown = printable(file);
  auto in = PlistFile::read(file);
  if (!in.ok() && PlistFile::isAbsent(in.failure())) return badRequest("cannot read " + shown + ": no such file");
  if (!in.ok()) return badRequest("cannot load " + shown + ": " + printable(in.reason()));
  // Loaded, it would become some other value or none: refused, by name.
  for (const auto& [key, value] : *in)
    if (const Opaque* o = opaqueIn(value))
      return badRequest("cannot load " + printable(key) + ": " + std::string(o->described()) +
                        " has no settings meaning");
  // Every entry is checked before anything is written, and all that is wrong is said at once.
  std::vector<std::string> wrong, unnamed;
  for (const auto& [key, value] : *in) {
    bool named = false;
    std::string why;
    for (const RowFacts& r : rows) {
      if (r.domain != domain || r.key != key) continue;
      named = true;
      if (why.empty()) why = r.misfit(value);
    }
    if (!named) unnamed.push_back(key);
    if (!why.empty()) wrong.push_back(printable(key) + " = " + printable(value.describe()) + ": " + why);
  }
  if (!wrong.empty())
    return badRequest("cannot load " + shown + ": " + std::to_string(wrong.size()) +
                      (wrong.size() == 1 ? " entry does" : " entries do") + " not fit " +
                      (wrong.size() == 1 ? "its row" : "their rows") + "; nothing was written:\n  " +
                      joined(wrong, "\n  "));

  VL_TRY_ASSIGN(const std::string path, pathOf(domain));
  SettingsChange change{path, {}, {}};
  change.kept = std::move(unnamed);
  change.dryRun = dryRun;
  // What the load does to what is there now, key by key. An unreadable file
  // is put aside by the write, so it counts as holding nothing.
  auto describeChange = [&](const Dictionary& now) {
    change.changed = differingKeys(now, *in);
    change.stored.clear();
    change.removed.clear();
    change.unchanged.clear();
    for (const std::string& key : change.changed)
      if (auto it = in->find(key); it != in->end())
        change.stored.emplace(key, it->second);
      else
        change.removed.push_back(key);
    for (const auto& [key, value] : *in)
      if (!change.stored.count(key)) change.unchanged.emplace(key, value);
  };
  auto now = PlistFile::read(path);
  describeChange(now.ok() ? *now : Dictionary{});
  // Nothing to change in a file that reads as it is: no write, no notification.
  const bool readable = now.ok() || PlistFile::isAbsent(now.failure());
  if (dryRun || (readable && change.changed.empty())) {
    if (dryRun) change.posted = notificationsFor(change.changed, domain, rows);
    if (dryRun && !readable) change.unreadable = now.reason();
    return change;
  }
  VL_TRY(written(PlistFile::update(path, [&](Dictionary& d) {
    describeChange(d);
    d = *in;
  }, PlistFile::PastLimits::SetAside), change));
  change.posted = postFor(change.changed, domain, rows);
  return change;
}

}  // namespace vl::app
