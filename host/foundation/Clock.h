#pragma once
// Time, injected: the run loop schedules by the monotonic reading, and code
// that stamps wall-clock time (a report throttle, say) reads the wall reading.
// Tests and command-line scripts use a ManualClock and move it exactly.

#include <atomic>
#include <cstdint>

namespace vl {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds on a clock that never goes back; the run loop's timebase.
  virtual std::int64_t monotonicMicros() const = 0;
  // Microseconds since 1970-01-01 UTC (what gettimeofday reports).
  virtual std::int64_t wallMicros() const = 0;

  // The clock the process runs on; a SystemClock unless one was installed.
  static Clock& current();
  // Installs `clock` (not owned; must outlive its use) or, with nullptr, the system clock.
  static void install(Clock* clock);
};

class SystemClock final : public Clock {
 public:
  std::int64_t monotonicMicros() const override;
  std::int64_t wallMicros() const override;
};

// A clock that moves only when told; both readings move together. The main
// thread moves it while other threads read it (a worker posting its result
// to the run loop, the notification listener), so the readings are atomic.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t wallMicros = 1'800'000'000'000'000) : wall_(wallMicros) {}
  std::int64_t monotonicMicros() const override { return mono_.load(); }
  std::int64_t wallMicros() const override { return wall_.load(); }
  void advance(std::int64_t micros) {
    mono_ += micros;
    wall_ += micros;
  }
  void setWallMicros(std::int64_t micros) { wall_ = micros; }

 private:
  std::atomic<std::int64_t> mono_{0};
  std::atomic<std::int64_t> wall_;
};

}  // namespace vl
