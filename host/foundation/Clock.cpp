#include "host/foundation/Clock.h"

#include <sys/time.h>

#include <atomic>
#include <chrono>

namespace vl {

namespace {
std::atomic<Clock*> installed{nullptr};
}

Clock& Clock::current() {
  static SystemClock system;
  Clock* c = installed.load(std::memory_order_acquire);
  return c ? *c : system;
}

void Clock::install(Clock* clock) { installed.store(clock, std::memory_order_release); }

std::int64_t SystemClock::monotonicMicros() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t SystemClock::wallMicros() const {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return std::int64_t{tv.tv_sec} * 1'000'000 + tv.tv_usec;
}

}  // namespace vl
