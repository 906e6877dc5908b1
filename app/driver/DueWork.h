#pragma once
// Lets a session's time pass the way the device would: delayed work runs in
// due order, one due time after another, and each notification posted on the
// way is reported with the time it went out ("After 0.2 s: posted NAME").

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>

#include "app/driver/Session.h"

namespace vl::app {

class DueWork {
 public:
  // Reports nothing.
  explicit DueWork(Session& session) : session_(session) {}
  // Reports to `report` the notifications posted from now on, those posted
  // before the first run included.
  DueWork(Session& session, std::ostream& report);

  // Runs the work that falls due within `micros` until `done` holds, which is
  // asked first and after each due time. Returns whether it came to hold.
  bool runUntil(std::int64_t micros, const std::function<bool()>& done);
  // Runs the work that falls due within `micros`, then lets the rest of that time pass.
  void runFor(std::int64_t micros);

 private:
  void reportPosted(std::int64_t start);

  Session& session_;
  std::ostream* report_ = nullptr;
  std::uint64_t seen_ = 0;  // the notification centre's sequence number of the next name to report
};

}  // namespace vl::app
