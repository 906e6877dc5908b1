/*
 * Steps the main run loop from one due time to the next, so that a condition can be checked
 * between pieces of delayed work. runFor drives runUntil with a condition that never holds. Both
 * settle the session to let time pass.
 */
#include "app/driver/DueWork.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/foundation/NotifyCenter.h"
#include "host/foundation/RunLoop.h"

namespace vl::app {

DueWork::DueWork(Session& session, std::ostream& report)
    : session_(session), report_(&report), seen_(NotifyCenter::darwin().postedSequence()) {}

void DueWork::reportPosted(std::int64_t start) {
  if (!report_) return;
  const std::int64_t now = RunLoop::main().now();
  for (const std::string& name : NotifyCenter::darwin().postedSince(seen_))
    *report_ << "After " << static_cast<double>(now - start) / 1e6 << " s: posted " << name << '\n';
}

bool DueWork::runUntil(std::int64_t micros, const std::function<bool()>& done) {
  RunLoop& loop = RunLoop::main();
  const std::int64_t start = loop.now();
  for (;;) {
    reportPosted(start);
    if (done()) return true;
    auto due = loop.nextDueMicros();
    if (!due || *due > start + micros) return false;
    session_.settle(std::max<std::int64_t>(0, *due - loop.now()));
  }
}

void DueWork::runFor(std::int64_t micros) {
  const std::int64_t start = RunLoop::main().now();
  runUntil(micros, [] { return false; });
  // runUntil stops at the last due time within the limit: with work due at 0.2 s and a limit of 1
  // s, about 0.8 s is still left to pass.
  session_.settle(std::max<std::int64_t>(0, start + micros - RunLoop::main().now()));
}

}  // namespace vl::app
