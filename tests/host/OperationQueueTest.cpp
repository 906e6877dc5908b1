/*
 * Exercises OperationQueue from the test's thread: operations run in order on another thread, a
 * suspended queue holds its work back, and cancelling or destroying a queue releases what has not
 * started. The tests read what the operations wrote only after a wait has returned, and they use
 * suspension and futures rather than sleeps to fix what has happened by then.
 */
#include "host/foundation/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vl {
namespace {

TEST(OperationQueue, RunsInOrderOnItsOwnThread) {
  OperationQueue queue;
  std::mutex m;
  std::vector<int> order;
  std::thread::id worker;
  for (int i = 0; i < 5; ++i)
    queue.addOperation([&, i] {
      std::lock_guard lock(m);
      order.push_back(i);
      worker = std::this_thread::get_id();
    });
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueue, SuspendedQueueStartsNothingUntilResumed) {
  OperationQueue queue;
  queue.setSuspended(true);
  bool ran = false;
  queue.addOperation([&] { ran = true; });
  // With the queue suspended its operation cannot finish, so the wait reports false at once
  // instead of blocking, and the operation stays counted.
  EXPECT_FALSE(queue.waitUntilAllOperationsAreFinished()) << "it would wait forever";
  EXPECT_EQ(queue.operationCount(), 1u);
  queue.setSuspended(false);
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished());
  EXPECT_TRUE(ran);
}

TEST(OperationQueue, DestroyingDropsWhatHasNotStarted) {
  auto held = std::make_shared<int>(0);
  {
    OperationQueue queue;
    queue.setSuspended(true);
    queue.addOperation([held] { ++*held; });
    // One count is the test's own, the other the copy inside the queued operation.
    EXPECT_EQ(held.use_count(), 2);
  }
  EXPECT_EQ(*held, 0);
  EXPECT_EQ(held.use_count(), 1) << "what the operation held is released";

  OperationQueue cancelled;
  cancelled.setSuspended(true);
  cancelled.addOperation([held] { ++*held; });
  // Cancelled before the queue is resumed; the other way round the operation could start first.
  cancelled.cancelAllOperations();
  cancelled.setSuspended(false);
  EXPECT_TRUE(cancelled.waitUntilAllOperationsAreFinished());
  EXPECT_EQ(*held, 0);
}

TEST(OperationQueue, WaitingForEveryQueueLetsEachFinishWhatItCan) {
  std::atomic<int> done = 0;
  std::promise<void> start, handOver;
  std::shared_future<void> started = start.get_future().share(), handedOver = handOver.get_future().share();
  // Declared after the counter and the futures, so the queues are destroyed before the things
  // their operations refer to.
  OperationQueue first, second, suspended;
  suspended.setSuspended(true);
  suspended.addOperation([&] { ++done; });
  // Nothing can finish before the wait begins, and the first queue's work needs the second's.
  first.addOperation([&] {
    handedOver.wait();
    ++done;
  });
  second.addOperation([&] {
    started.wait();
    ++done;
    handOver.set_value();
  });
  start.set_value();
  OperationQueue::waitUntilAllQueuesAreFinished();
  EXPECT_EQ(done, 2) << "the suspended queue's operation waits; nothing blocks on it";
}

}  // namespace
}  // namespace vl
