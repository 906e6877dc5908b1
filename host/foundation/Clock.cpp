/*
 * Keeps the process-wide clock that current() hands out and install() replaces, and takes the
 * system's own readings.
 */
#include "host/foundation/Clock.h"

#include <sys/time.h>

#include <chrono>

#include "host/foundation/Swappable.h"

namespace vl {

namespace {
constinit Swappable<Clock, SystemClock> clocks;
}

Clock& Clock::current() { return clocks.current(); }

void Clock::install(Clock* clock) { clocks.install(clock); }

std::int64_t SystemClock::monotonicMicros() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t SystemClock::wallMicros() const {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  // Widened before multiplying, so a 32-bit tv_sec can't overflow: 2 s and 5 µs give 2,000,005.
  return std::int64_t{tv.tv_sec} * 1'000'000 + tv.tv_usec;
}

}  // namespace vl
