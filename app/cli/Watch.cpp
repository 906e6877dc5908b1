#include "app/cli/Watch.h"

#include <chrono>
#include <map>

#include "app/driver/ExitCodes.h"
#include "app/driver/SettingsFiles.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/NotifyListener.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/PlistName.h"
#include "host/foundation/Printable.h"
#include "host/prefs/PSRootController.h"

namespace vl::app {

namespace {

using Snapshot = SettingsFiles;

void printChanges(const Snapshot& before, const Snapshot& after, std::ostream& out) {
  static const Dictionary empty;
  bool any = false;
  auto domains = [&] {
    std::map<std::string, int> all;
    for (auto& [d, _] : before) all[d];
    for (auto& [d, _] : after) all[d];
    return all;
  }();
  for (auto& [domain, _] : domains) {
    auto b = before.find(domain), a = after.find(domain);
    const Dictionary& old = b == before.end() ? empty : b->second;
    const Dictionary& now = a == after.end() ? empty : a->second;
    std::map<std::string, int> keys;
    for (auto& [k, v] : old) keys[k];
    for (auto& [k, v] : now) keys[k];
    for (auto& [key, __] : keys) {
      auto o = old.find(key), n = now.find(key);
      Value ov = o == old.end() ? Value() : o->second;
      Value nv = n == now.end() ? Value() : n->second;
      if (ov == nv) continue;
      out << "  " << printable(domain) << " " << printable(key) << ": " << ov.describe() << " -> " << nv.describe() << '\n';
      any = true;
    }
  }
  if (!any) out << "  (no setting changed)\n";
}

}  // namespace

int watch(std::optional<int> count, std::optional<double> timeoutSeconds, std::ostream& out) {
  NotifyListener listener(FileSystem::real(NotifyCenter::kFolder));
  if (!listener.ok()) {
    out << "error: cannot listen in " << FileSystem::real(NotifyCenter::kFolder) << '\n';
    return kFailure;
  }
  Snapshot snapshot = readSettingsFiles();
  out << "Watching " << FileSystem::root() << " for change notifications";
  if (count) out << " (" << *count << ")";
  out << std::endl;
  using clock = std::chrono::steady_clock;
  auto deadline = timeoutSeconds ? clock::now() + std::chrono::duration_cast<clock::duration>(
                                                      std::chrono::duration<double>(*timeoutSeconds))
                                 : clock::time_point::max();
  int seen = 0;
  while (!count || seen < *count) {
    int wait = -1;
    if (timeoutSeconds) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      if (left <= 0) break;
      wait = static_cast<int>(std::min<long long>(left, 1'000'000));
    }
    auto name = listener.receive(wait);
    if (!name) continue;
    ++seen;
    Snapshot now = readSettingsFiles();
    out << *name << '\n';
    printChanges(snapshot, now, out);
    out.flush();
    snapshot = std::move(now);
  }
  if (count && seen < *count) {
    out << "timed out: " << seen << " of " << *count << " notifications arrived" << std::endl;
    return kFailure;
  }
  return kOk;
}

}  // namespace vl::app
