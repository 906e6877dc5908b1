#pragma once
// Changes to the settings files made beside the pages: rows put back to their
// defaults, a whole file read out and loaded back. Each goes through the same
// locked, atomic write as a change from a page, and then posts the
// notifications the changed rows name, once each, as the pane would.

#include <optional>
#include <string>
#include <vector>

#include "app/driver/RowCatalog.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/Result.h"
#include "host/foundation/Value.h"

namespace vl::app {

struct SettingsChange {
  std::string path;                  // the settings file written
  std::vector<std::string> changed;  // keys whose entry changed, in key order
  std::vector<std::string> posted;   // notifications posted after the write
  // Keys no row names: left as they were (reset --all), loaded as given (load).
  std::vector<std::string> kept;
  // What load did key by key, in key order: the entries written with their
  // new values, the keys taken out, and those that already held what was asked.
  Dictionary stored, unchanged;
  std::vector<std::string> removed;
  bool dryRun = false;  // nothing was written or posted: the change is what a load would do
  std::string unreadable;  // with dryRun: why the settings file cannot be read (a load keeps it aside)
  // The write's folder flush failed: the change is in place (and posted), but
  // may not last through a crash. The command reports it after what it did.
  std::optional<Failure> notFlushed;
};

// A failed save as the host program says it: "could not save PATH: REASON",
// with what the user can do about a file past the reader's limits; a save
// whose folder flush failed is said as saved.
Failure couldNotSave(const Failure& write);
// What a user is told when a write keeps an unreadable file aside (without
// "warning: "): the file, why, its copy and the new file.
std::string setAsideWarning(const PlistFile::SetAside& kept);

class StoredSettings {
 public:
  // The settings domain the rows keep their values in: `chosen` when one of
  // them, else the only one they name. A bad request when that is unclear.
  static Result<std::string> domainOf(const std::vector<RowFacts>& rows, const std::string& chosen = {});

  // Removes the rows' entries so they read their defaults again. Nothing is
  // written when none of them has one.
  static Result<std::vector<SettingsChange>> reset(const std::vector<RowFacts>& rows);
  // Removes every key the rows name from the domain's file, so every row reads
  // its default; keys no row names stay (listed in `kept`) unless `everything`,
  // which empties the file. A file past the reader's limits is set aside.
  // `rows` name the notifications.
  static Result<SettingsChange> resetAll(const std::string& domain, const std::vector<RowFacts>& rows,
                                         bool everything = false);
  // The domain's entries; none for an absent file.
  static Result<Dictionary> read(const std::string& domain);
  // Replaces the domain's entries with those of `file`, a property list
  // holding a dictionary (a bad request otherwise). Every entry a row names is
  // checked against its rows first; any that does not fit refuses the whole
  // load, listed, and nothing is written. Keys no row names are loaded as
  // they are and listed in `kept`. A file equal to the settings is not
  // written. A settings file past the reader's limits is set aside. With
  // `dryRun`, the change is worked out and nothing is written or posted.
  static Result<SettingsChange> load(const std::string& file, const std::string& domain,
                                     const std::vector<RowFacts>& rows, bool dryRun = false);
};

}  // namespace vl::app
