#pragma once
// Changes to the settings files made beside the pages: rows put back to their
// defaults, a whole file read out and loaded back. Each goes through the same
// locked, atomic write as a change from a page, and then posts the
// notifications the changed rows name, once each, as the pane would.

#include <string>
#include <vector>

#include "app/driver/RowCatalog.h"
#include "host/foundation/Result.h"
#include "host/foundation/Value.h"

namespace vl::app {

struct SettingsChange {
  std::string path;                  // the settings file written
  std::vector<std::string> changed;  // keys whose entry changed, in key order
  std::vector<std::string> posted;   // notifications posted after the write
};

class StoredSettings {
 public:
  // The settings domain the rows keep their values in: `chosen` when one of
  // them, else the only one they name. A bad request when that is unclear.
  static Result<std::string> domainOf(const std::vector<RowFacts>& rows, const std::string& chosen = {});

  // Removes the rows' entries so they read their defaults again. Nothing is
  // written when none of them has one.
  static Result<std::vector<SettingsChange>> reset(const std::vector<RowFacts>& rows);
  // Empties the domain's file: every row reads its default. `rows` name the notifications.
  static Result<SettingsChange> resetAll(const std::string& domain, const std::vector<RowFacts>& rows);
  // The domain's entries; none for an absent file.
  static Result<Dictionary> read(const std::string& domain);
  // Replaces the domain's entries with those of `file`, a property list
  // holding a dictionary (a bad request otherwise).
  static Result<SettingsChange> load(const std::string& file, const std::string& domain,
                                     const std::vector<RowFacts>& rows);
};

}  // namespace vl::app
