#pragma once
// Lets a session's time pass the way the device would: delayed work runs in
// due order, one due time after another.

#include <cstdint>
#include <functional>

#include "app/driver/Session.h"

namespace vl::app {

class DueWork {
 public:
  explicit DueWork(Session& session) : session_(session) {}

  // Runs the work that falls due within `micros` until `done` holds, which is
  // asked first and after each due time. Returns whether it came to hold.
  bool runUntil(std::int64_t micros, const std::function<bool()>& done);
  // Runs the work that falls due within `micros`, then lets the rest of that time pass.
  void runFor(std::int64_t micros);

 private:
  Session& session_;
};

}  // namespace vl::app
