/*
 * Prints change notifications as they arrive, each with the settings that differ from when the
 * files were last read. watch() owns the listener and the loop that counts arrivals and keeps the
 * deadline; Reporter owns the output format and the snapshot that each report compares with or
 * replaces. The listener is set up before the first snapshot is read, and both come before the
 * start line is printed.
 */
#include "app/cli/Watch.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>

#include "app/driver/ExitCodes.h"
#include "app/driver/RowReport.h"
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

// Names and keys come from other processes and files: any bytes.
void printJson(const nlohmann::json& record, std::ostream& out) {
  // The replace handler substitutes U+FFFD for invalid UTF-8, where the default handler would
  // throw. std::endl flushes, so a reader on a pipe gets each record at once.
  out << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

// What each notification is reported with: what changed since the last. A gap
// is reported with every setting as it stands: what the missed posts changed
// may already have been read at an earlier notification, or changed back.
class Reporter {
 public:
  Reporter(bool json, std::ostream& out) : json_(json), out_(out), snapshot_(readSettingsFiles()) {}

  void notification(const std::string& name) {
    Snapshot now = readSettingsFiles();
    const std::vector<std::string> changes = settingsChanges(snapshot_, now);
    // Replaced only after the comparison, so the next report starts from this state and a change
    // is told once.
    snapshot_ = std::move(now);
    if (json_) return printJson({{"name", name}, {"changes", changes}}, out_);
    out_ << printable(name) << '\n';
    for (const std::string& change : changes) out_ << "  " << printable(change) << '\n';
    if (changes.empty()) out_ << "  (no setting changed since the last notification)\n";
    out_.flush();
  }

  void missed(std::uint64_t n) {
    snapshot_ = readSettingsFiles();
    if (json_) {
      // Starts as an object so that an empty store prints as {} and not null.
      nlohmann::json settings = nlohmann::json::object();
      for (const auto& [domain, entries] : snapshot_)
        for (const auto& [key, value] : entries) settings[domain][key] = toJson(value);
      return printJson({{"missed", n}, {"settings", settings}}, out_);
    }
    out_ << "missed " << n << " notifications\n";
    bool any = false;
    for (const auto& [domain, entries] : snapshot_)
      for (const auto& [key, value] : entries) {
        out_ << "  " << printable(domain + " " + key + ": " + value.describe()) << '\n';
        any = true;
      }
    if (!any) out_ << "  (no settings stored)\n";
    out_.flush();
  }

 private:
  bool json_;
  std::ostream& out_;
  Snapshot snapshot_;
};

}  // namespace

Status watch(std::optional<int> count, std::optional<double> timeoutSeconds, bool json, std::ostream& out) {
  NotifyListener listener(FileSystem::real(NotifyCenter::kFolder));
  if (!listener.ok()) return Failure{"cannot listen in " + FileSystem::real(NotifyCenter::kFolder)};
  Reporter reporter(json, out);
  if (json) {
    nlohmann::json start{{"watching", FileSystem::root()}};
    if (count) start["count"] = *count;
    printJson(start, out);
  } else {
    out << "Watching " << FileSystem::root() << " for change notifications";
    if (count) out << " (" << *count << ")";
    out << std::endl;
  }
  const Clock& clock = Clock::current();
  const std::int64_t deadline =
      timeoutSeconds ? clock.monotonicMicros() + std::llround(*timeoutSeconds * 1e6) : INT64_MAX;
  std::uint64_t seen = 0;
  while (!count || seen < static_cast<std::uint64_t>(*count)) {
    int wait = -1;
    if (timeoutSeconds) {
      // Rounded down to whole milliseconds: with 900 microseconds left the result is 0 and the
      // watch ends.
      const std::int64_t leftMillis = (deadline - clock.monotonicMicros()) / 1000;
      if (leftMillis <= 0) break;
      // The cap keeps the cast within int. A longer timeout takes several rounds: 3600 s waits at
      // most 1000000 ms, then an empty receive comes back here for the rest.
      wait = static_cast<int>(std::min<std::int64_t>(leftMillis, 1'000'000));
    }
    auto got = listener.receive(wait);
    if (!got) continue;
    // One receive can carry both a gap and a name. The gap goes first and refreshes the snapshot,
    // so the name's report lists only what changed after that. A gap can also carry seen past
    // count: 2 seen plus 4 missed ends a watch for 3.
    if (got->missed) {
      seen += got->missed;
      reporter.missed(got->missed);
    }
    if (got->name) {
      ++seen;
      reporter.notification(*got->name);
    }
  }
  // Without a count, running out of time is a normal end and succeeds.
  if (count && seen < static_cast<std::uint64_t>(*count)) {
    // Part of what the watcher reports, on its own output.
    if (json)
      printJson({{"timedOut", true}, {"arrived", seen}, {"count", *count}}, out);
    else
      out << "timed out: " << seen << " of " << *count << " notifications arrived" << std::endl;
    return told();
  }
  return {};
}

}  // namespace vl::app
