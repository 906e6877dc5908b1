/*
 * Finds changes by comparing two snapshots of file stamps rather than by listening for events.
 * Each look takes fresh snapshots of the three folders, compares them with the stored ones and
 * then stores the fresh ones, so a change is reported once. Bundle and entry lists yield names,
 * while themes yield just a yes or no.
 */
#include "app/simulator/RootWatch.h"

#include <utility>

#include "host/foundation/FileOps.h"
#include "host/foundation/Folder.h"
#include "host/foundation/PlistName.h"

namespace vl::app {

namespace {

bool endsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool isPicture(const std::string& name) { return endsWith(name, ".png"); }
bool isListOrPicture(const std::string& name) { return isPlistName(name) || isPicture(name); }
bool isList(const std::string& name) { return isPlistName(name); }
bool anything(const std::string&) { return true; }

std::int64_t nanos(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

RootWatch::RootWatch(std::string bundleFolder, std::string entriesFolder, std::string themesFolder)
    : bundle_(std::move(bundleFolder)), entries_(std::move(entriesFolder)), themes_(std::move(themesFolder)) {
  // Fills the empty snapshots; the result, which names whatever is already there as new, is
  // dropped.
  look();
}

// With depth 2, a folder A holding a folder B gives the keys "", A and A/B; B's own contents are
// not entered.
RootWatch::Stamps RootWatch::stampsOf(const std::string& path, int depth, bool (*wanted)(const std::string&)) {
  Stamps stamps;
  auto folder = Folder::openPath(path, false);
  if (!folder.ok()) return stamps;  // no folder: nothing there, as the pane sees it
  struct stat st {};
  if (FileOps::current().fstat(folder->fd(), &st) == 0)
    stamps[""] = {st.st_dev, st.st_ino, st.st_size, nanos(st.st_mtim), nanos(st.st_ctim)};
  auto names = folder->list();
  // A folder that cannot be listed keeps at most its own stamp, so names known before count as
  // removed.
  if (!names.ok()) return stamps;
  for (const std::string& name : *names) {
    if (!wanted(name) || !folder->stat(name, st)) continue;
    stamps[name] = {st.st_dev, st.st_ino, st.st_size, nanos(st.st_mtim), nanos(st.st_ctim)};
    // The subfolder's own stamp is skipped below, being already stored under its name.
    if (depth > 1 && S_ISDIR(st.st_mode))
      for (auto& [below, stamp] : stampsOf(folder->pathOf(name), depth - 1, wanted))
        if (!below.empty()) stamps[name + "/" + below] = stamp;
  }
  return stamps;
}

// From {a, b} to {b changed, c} this gives b, c, a: new and changed names first, then removed
// ones.
std::vector<std::string> RootWatch::differing(const Stamps& before, const Stamps& now) {
  std::vector<std::string> names;
  for (const auto& [name, stamp] : now)
    if (auto it = before.find(name); it == before.end() || !(it->second == stamp)) names.push_back(name);
  for (const auto& [name, stamp] : before)
    if (!now.count(name)) names.push_back(name);
  std::erase(names, std::string());  // the folder itself changes with every name added or removed
  return names;
}

RootWatch::Changes RootWatch::look() {
  Changes changes;
  Stamps bundle = stampsOf(bundle_, 1, isListOrPicture);
  for (std::string& name : differing(bundleStamps_, bundle))
    (isPicture(name) ? changes.pictures : changes.lists).push_back(std::move(name));
  Stamps entries = stampsOf(entries_, 1, isList);
  changes.entries = differing(entryStamps_, entries);
  // A theme serves a device by what its folder holds, two levels down at most.
  Stamps themes = stampsOf(themes_, 2, anything);
  // Compared whole, so the folder's own stamp counts here, which differing() leaves out.
  changes.themes = !(themes == themeStamps_);
  bundleStamps_ = std::move(bundle);
  entryStamps_ = std::move(entries);
  themeStamps_ = std::move(themes);
  return changes;
}

}  // namespace vl::app
