/*
 * Moves the session's time from one due time of the main run loop to the next, with runFor() using
 * runUntil()'s loop under a condition that never holds.
 */
#include "app/driver/DueWork.h"

#include <algorithm>

#include "host/foundation/RunLoop.h"

namespace vl::app {

bool DueWork::runUntil(std::int64_t micros, const std::function<bool()>& done) {
  RunLoop& loop = RunLoop::main();
  const std::int64_t start = loop.now();
  for (;;) {
    if (done()) return true;
    auto due = loop.nextDueMicros();
    // Work due exactly at the limit still runs.
    if (!due || *due > start + micros) return false;
    session_.settle(std::max<std::int64_t>(0, *due - loop.now()));
  }
}

void DueWork::runFor(std::int64_t micros) {
  const std::int64_t start = RunLoop::main().now();
  runUntil(micros, [] { return false; });
  session_.settle(std::max<std::int64_t>(0, start + micros - RunLoop::main().now()));
}

}  // namespace vl::app
