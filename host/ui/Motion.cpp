/*
 * Times eased motions on the current clock: a motion is two instants, compared with now when
 * asked, while one atomic shared by all threads keeps the latest end.
 */
#include "host/ui/Motion.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "host/foundation/Clock.h"

namespace vl {

namespace {
std::atomic<std::int64_t> latestEnd{0};
}

std::int64_t Motion::now() { return Clock::current().monotonicMicros(); }

Motion Motion::begin(double seconds) {
  Motion m;
  m.start_ = now();
  m.end_ = m.start_ + static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * 1e6));
  std::int64_t seen = latestEnd.load();
  // A failed exchange reloads seen, so latestEnd only ever rises.
  while (seen < m.end_ && !latestEnd.compare_exchange_weak(seen, m.end_)) {
  }
  return m;
}

double Motion::progress() const {
  const std::int64_t t = now();
  if (t >= end_) return 1;
  if (t <= start_) return 0;
  const double linear = static_cast<double>(t - start_) / static_cast<double>(end_ - start_);
  const double rest = 1 - linear;
  // Halfway in time, rest is 0.5 and the result 0.875.
  return 1 - rest * rest * rest;
}

bool Motion::running() const { return now() < end_; }

std::int64_t Motion::busyUntil() { return latestEnd.load(); }

}  // namespace vl
