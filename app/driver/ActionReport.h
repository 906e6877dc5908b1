#pragma once
// What a command or a script step did, said the same way by every one: the
// rows that slid in or out, each key written (stored or removed) or asked for
// as it already stood, in key order, then the notifications posted. As lines
// ("Stored KEY = VALUE in DOMAIN", "Removed KEY from DOMAIN", "Unchanged KEY =
// VALUE in DOMAIN", "Posted NAME") or as members of the command's JSON document.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/driver/Session.h"
#include "host/foundation/Value.h"

namespace vl::app {

class ActionReport {
 public:
  // Listens from now on: every settings write the session makes (whoever
  // makes it: a page, a cell, a reset) and every name this process posts.
  explicit ActionReport(Session& session);

  // A row slid into (`in`) or out of its page.
  void moved(const std::string& row, bool in);
  // The value asked for is what `domain`'s file holds under `key` (none:
  // nothing is stored and the row reads its default): nothing is written.
  void unchanged(const std::string& domain, const std::string& key, const Value& stored);

  // The one wording of a key's line; `planned` says what a dry run would do
  // ("Would store ...", "Would remove ..."). Keys, values and domains come
  // from files, so they are escaped.
  enum class Did { Stored, Removed, Unchanged };
  static std::string line(Did did, const std::string& key, const Value* value, const std::string& domain,
                          bool planned = false);
  static std::string postedLine(const std::string& name, bool planned = false);

  // Whether anything was done or said since the last report.
  bool empty();
  // The lines of what was done since the last report, which starts the next.
  void print(std::ostream& out);
  // The same as members of `document`: "moved" [{"row", "did"}], "stored"
  // {KEY: value}, "removed" [KEY], "unchanged" [KEY], "posted" [NAME], each
  // there even when empty.
  void addTo(nlohmann::json& document);

 private:
  using Key = std::pair<std::string, std::string>;  // domain, key: the order lines are said in
  void gather();
  void clear();

  Session& session_;
  std::uint64_t postedFrom_;
  std::vector<std::pair<std::string, bool>> moved_;
  std::map<Key, std::optional<Value>> written_;  // the last write of each key; none: removed
  std::map<Key, Value> unchanged_;
  std::vector<std::string> posted_;
};

}  // namespace vl::app
