#include "app/cli/Watch.h"

#include <cmath>
#include <cstdint>
#include <map>

#include "app/driver/ExitCodes.h"
#include "app/driver/SettingsChanges.h"
#include "app/driver/SettingsFiles.h"
#include "host/foundation/Clock.h"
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

Status watch(std::optional<int> count, std::optional<double> timeoutSeconds, std::ostream& out) {
  NotifyListener listener(FileSystem::real(NotifyCenter::kFolder));
  if (!listener.ok()) return Failure{"cannot listen in " + FileSystem::real(NotifyCenter::kFolder)};
  Snapshot snapshot = readSettingsFiles();
  out << "Watching " << FileSystem::root() << " for change notifications";
  if (count) out << " (" << *count << ")";
  out << std::endl;
  const Clock& clock = Clock::current();
  const std::int64_t deadline =
      timeoutSeconds ? clock.monotonicMicros() + std::llround(*timeoutSeconds * 1e6) : INT64_MAX;
  int seen = 0;
  while (!count || seen < *count) {
    int wait = -1;
    if (timeoutSeconds) {
      const std::int64_t leftMillis = (deadline - clock.monotonicMicros()) / 1000;
      if (leftMillis <= 0) break;
      wait = static_cast<int>(std::min<std::int64_t>(leftMillis, 1'000'000));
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
    // Part of what the watcher reports, on its own output.
    out << "timed out: " << seen << " of " << *count << " notifications arrived" << std::endl;
    return told();
  }
  return {};
}

}  // namespace vl::app
