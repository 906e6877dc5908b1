#include "app/cli/Watch.h"

#include <chrono>
#include <map>

#include "app/driver/ExitCodes.h"
#include "app/driver/SettingsChanges.h"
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
  const std::vector<std::string> lines = settingsChanges(before, after);
  for (const std::string& line : lines) out << "  " << printable(line) << '\n';  // keys and domains come from files
  if (lines.empty()) out << "  (no setting changed since the last notification)\n";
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
