/*
 * Drains a deque on one lazily started thread per queue: addOperation pushes and wakes, work pops,
 * runs the operation off the lock and signals. mutex_ guards the deque and the flags; wake_ is for
 * the worker, idle_ for those who wait for the end. A separate locked set of live queues lets one
 * call wait on them in turn.
 */
#include "host/foundation/OperationQueue.h"

#include <set>
#include <vector>

namespace vl {

namespace {

std::mutex liveMutex;
std::set<OperationQueue*>& liveQueues() {
  static std::set<OperationQueue*> queues;
  return queues;
}

}  // namespace

OperationQueue::OperationQueue() {
  std::lock_guard lock(liveMutex);
  liveQueues().insert(this);
}

void OperationQueue::waitUntilAllQueuesAreFinished() {
  std::vector<OperationQueue*> queues;
  {
    // Not held while waiting: an operation may make a queue, which takes the
    // lock. None is destroyed meanwhile: that happens only on this thread.
    std::lock_guard lock(liveMutex);
    queues.assign(liveQueues().begin(), liveQueues().end());
  }
  for (OperationQueue* q : queues) q->waitUntilAllOperationsAreFinished();
}

OperationQueue::~OperationQueue() {
  {
    std::lock_guard lock(liveMutex);
    liveQueues().erase(this);
  }
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so the worker cannot miss it between testing its condition and going to
    // sleep.
    stopping_ = true;
    waiting_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void OperationQueue::addOperation(Operation operation) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(operation));
    // The new thread blocks on mutex_ until this scope ends, and by then the operation is queued.
    if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
  }
  wake_.notify_all();
}

void OperationQueue::setSuspended(bool suspended) {
  {
    std::lock_guard lock(mutex_);
    suspended_ = suspended;
  }
  wake_.notify_all();
  idle_.notify_all();  // a waiter may now have to give up
}

bool OperationQueue::isSuspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

std::size_t OperationQueue::operationCount() const {
  std::lock_guard lock(mutex_);
  return waiting_.size() + (running_ ? 1 : 0);
}

void OperationQueue::cancelAllOperations() {
  {
    std::lock_guard lock(mutex_);
    waiting_.clear();
  }
  idle_.notify_all();
}

bool OperationQueue::waitUntilAllOperationsAreFinished() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (waiting_.empty() && !running_) return true;
    // A running operation is still waited for when suspended; after it, what is queued cannot
    // start.
    if (suspended_ && !waiting_.empty() && !running_) return false;
    idle_.wait(lock);
  }
}

void OperationQueue::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || (!suspended_ && !waiting_.empty()); });
    if (stopping_) return;
    Operation op = std::move(waiting_.front());
    waiting_.pop_front();
    // Set before unlocking, so a waiter that finds the deque empty still knows of the operation in
    // hand.
    running_ = true;
    lock.unlock();
    op();
    op = nullptr;  // what it holds goes here, off the lock
    lock.lock();
    running_ = false;
    idle_.notify_all();
  }
}

}  // namespace vl
