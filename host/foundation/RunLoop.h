#pragma once
// The main run loop: a queue of tasks run on the main thread, some after a
// delay. Other threads may post; only the main thread runs tasks. Time comes
// from the installed Clock, so with a ManualClock `advance` runs delayed work
// at exactly the moment it falls due, without sleeping.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vl {

class Clock;

// Held by an object that schedules work on itself: tasks posted through it
// are dropped once the object (and with it the scope) is gone.
class TaskScope {
 public:
  TaskScope() : alive_(std::make_shared<char>(0)) {}
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;
  std::weak_ptr<char> token() const { return alive_; }

 private:
  std::shared_ptr<char> alive_;
};

class RunLoop {
 public:
  using Task = std::function<void()>;
  using TaskId = std::uint64_t;

  explicit RunLoop(Clock* clock = nullptr);  // nullptr: Clock::current() at each reading
  static RunLoop& main();

  // Thread-safe. Runs `task` on the main thread once `delayMicros` have passed.
  TaskId post(Task task, std::int64_t delayMicros = 0);
  // As post, but the task is dropped if `scope` is gone by the time it falls due.
  TaskId post(const TaskScope& scope, Task task, std::int64_t delayMicros = 0);
  void cancel(TaskId id);

  // Runs every task due now, including tasks they post that are due at once.
  std::size_t runDue();
  // ManualClock only: moves the clock forward by `micros`, stopping at each
  // task's due time to run it, in due order. Returns the number of tasks run.
  std::size_t advance(std::int64_t micros);
  // Real time: runs tasks as they fall due until `done` holds or the wall
  // clock has moved `timeoutMicros`. Returns whether `done` held.
  bool runUntil(const std::function<bool()>& done, std::int64_t timeoutMicros);

  // Whether time moves only when told (a ManualClock): then `advance` moves it.
  bool usesManualClock() const;

  std::optional<std::int64_t> nextDueMicros() const;
  std::size_t pendingCount() const;
  std::int64_t now() const;

 private:
  struct Entry {
    std::int64_t due;
    std::uint64_t seq;
    Task task;
  };
  bool popDue(std::int64_t now, Task& out);
  Clock& clock() const;

  Clock* clock_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Entry> entries_;  // small; kept unsorted, scanned for the earliest
  std::uint64_t nextSeq_ = 1;
};

}  // namespace vl
