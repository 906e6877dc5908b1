#pragma once
// Runs operations one at a time, in order, on the queue's own thread (made
// when the first operation arrives). A suspended queue starts nothing new;
// an operation already running finishes. Destroying the queue drops what
// has not started and waits for what has, so an operation never outlives
// the queue's owner when the owner holds the queue.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vl {

class OperationQueue {
 public:
  using Operation = std::function<void()>;

  OperationQueue();
  ~OperationQueue();
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  void addOperation(Operation operation);
  void setSuspended(bool suspended);
  bool isSuspended() const;
  // Waiting plus running.
  std::size_t operationCount() const;
  // Drops every operation that has not started.
  void cancelAllOperations();
  // Blocks until no operation waits or runs. Returns false at once instead
  // when the queue is suspended with operations waiting, which would never
  // finish. Never call it from one of the queue's own operations.
  bool waitUntilAllOperationsAreFinished();
  // The same for every queue there is, for a host that must see background
  // work handed back before it looks (a picture of the screen). Call it from
  // the main thread. A queue may be made on any thread, an operation
  // included (the list of queues is locked), but is destroyed only on the
  // main thread, so none goes while this waits on it.
  static void waitUntilAllQueuesAreFinished();

 private:
  void work();

  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Operation> waiting_;
  std::thread thread_;
  bool suspended_ = false, stopping_ = false, running_ = false;
};

}  // namespace vl
