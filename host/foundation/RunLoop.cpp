/*
 * Queues tasks under a mutex and runs them, earliest due first, on the thread that calls runDue,
 * advance or runUntil. All three take work through popDue, which removes one task under the lock
 * and hands it back, so the task runs unlocked and may itself post or cancel. The counter nextSeq_
 * gives each task its id, breaks ties between equal due times and tells runUntil that something
 * new was posted.
 */
#include "host/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>

#include <unistd.h>

#include "host/foundation/Assert.h"
#include "host/foundation/Clock.h"

namespace vl {

RunLoop::RunLoop(Clock* clock) : clock_(clock) {}

RunLoop& RunLoop::main() {
  static RunLoop loop;
  return loop;
}

Clock& RunLoop::clock() const { return clock_ ? *clock_ : Clock::current(); }

bool RunLoop::usesManualClock() const { return dynamic_cast<ManualClock*>(&clock()) != nullptr; }

std::int64_t RunLoop::now() const { return clock().monotonicMicros(); }

RunLoop::TaskId RunLoop::post(Task task, std::int64_t delayMicros) {
  std::int64_t due = now() + std::max<std::int64_t>(0, delayMicros);
  TaskId id;
  {
    std::lock_guard lock(mutex_);
    id = nextSeq_++;
    entries_.push_back({due, id, std::move(task)});
  }
  wake_.notify_all();
  return id;
}

// The wrapper holds a weak token, so a waiting task does not keep its scope alive. The check comes
// when the task runs; until then a dropped task still counts in pendingCount.
RunLoop::TaskId RunLoop::post(const TaskScope& scope, Task task, std::int64_t delayMicros) {
  return post(
      [token = scope.token(), task = std::move(task)] {
        if (!token.expired()) task();
      },
      delayMicros);
}

// An id that has already run, or is running now, is no longer in entries_, so cancelling it does
// nothing.
void RunLoop::cancel(TaskId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [id](const Entry& e) { return e.seq == id; });
}

bool RunLoop::popDue(std::int64_t now, Task& out) {
  std::lock_guard lock(mutex_);
  auto best = entries_.end();
  // At time 60, with tasks due at 50 (seq 3), 50 (seq 2) and 90 (seq 1), this picks seq 2.
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->due > now) continue;
    if (best == entries_.end() || it->due < best->due ||
        (it->due == best->due && it->seq < best->seq))
      best = it;
  }
  if (best == entries_.end()) return false;
  out = std::move(best->task);
  entries_.erase(best);
  return true;
}

std::size_t RunLoop::runDue() {
  // Other threads post to the main loop; running its tasks anywhere else would race the views they touch.
  VL_ASSERT(this != &main() || gettid() == getpid(), "the main run loop runs its tasks on the main thread");
  std::size_t ran = 0;
  Task task;
  while (popDue(now(), task)) {
    task();
    ++ran;
  }
  return ran;
}

std::optional<std::int64_t> RunLoop::nextDueMicros() const {
  std::lock_guard lock(mutex_);
  std::optional<std::int64_t> best;
  for (const Entry& e : entries_)
    if (!best || e.due < *best) best = e.due;
  return best;
}

std::size_t RunLoop::pendingCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::size_t RunLoop::advance(std::int64_t micros) {
  auto* manual = dynamic_cast<ManualClock*>(&clock());
  std::size_t ran = runDue();
  if (!manual) return ran;
  // The end is fixed before any step. From 100 with micros 50 it is 150: a task due at 120 runs at
  // 120, and if it posts another with delay 10, that one runs at 130 in the same call.
  const std::int64_t end = now() + std::max<std::int64_t>(0, micros);
  for (;;) {
    auto due = nextDueMicros();
    if (!due || *due > end) break;
    if (*due > now()) manual->advance(*due - now());
    ran += runDue();
  }
  if (end > now()) manual->advance(end - now());
  return ran + runDue();
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::int64_t timeoutMicros) {
  const std::int64_t deadline = now() + timeoutMicros;
  for (;;) {
    TaskId postedBefore;
    {
      std::lock_guard lock(mutex_);
      postedBefore = nextSeq_;
    }
    runDue();
    // Tested before the deadline, so a timeout of 0 still runs the due tasks and asks once.
    if (done()) return true;
    std::int64_t t = now();
    if (t >= deadline) return false;
    std::int64_t wakeAt = deadline;
    if (auto due = nextDueMicros()) wakeAt = std::min(wakeAt, *due);
    // Wake at least every 20 ms: with a wall clock nothing else tells us that
    // a predicate tied to another process has turned true.
    std::int64_t wait = std::clamp<std::int64_t>(wakeAt - t, 0, 20'000);
    std::unique_lock lock(mutex_);
    // A task posted since the loop last looked would have woken nobody: do not sleep through it.
    wake_.wait_for(lock, std::chrono::microseconds(wait), [&] { return nextSeq_ != postedBefore; });
  }
}

}  // namespace vl
