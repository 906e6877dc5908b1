/*
 * Compares two readings domain by domain and key by key over the union of both sides, so additions
 * and removals show as well as edits. The sets give lines sorted by domain, then key.
 */
#include "app/driver/SettingsChanges.h"

#include <set>

namespace vl::app {

std::vector<std::string> settingsChanges(const SettingsFiles& before, const SettingsFiles& after) {
  static const Dictionary empty;
  std::set<std::string> domains;
  for (const auto& entry : before) domains.insert(entry.first);
  for (const auto& entry : after) domains.insert(entry.first);
  std::vector<std::string> lines;
  for (const std::string& domain : domains) {
    auto b = before.find(domain), a = after.find(domain);
    const Dictionary& old = b == before.end() ? empty : b->second;
    const Dictionary& now = a == after.end() ? empty : a->second;
    std::set<std::string> keys;
    for (const auto& entry : old) keys.insert(entry.first);
    for (const auto& entry : now) keys.insert(entry.first);
    for (const std::string& key : keys) {
      auto o = old.find(key), n = now.find(key);
      // A missing key stands as a default `Value`, so an added entry shows that value's
      // description left of the arrow.
      const Value ov = o == old.end() ? Value() : o->second;
      const Value nv = n == now.end() ? Value() : n->second;
      if (ov == nv) continue;
      lines.push_back(domain + " " + key + ": " + ov.describe() + " -> " + nv.describe());
    }
  }
  return lines;
}

}  // namespace vl::app
