/*
 * Checks how a thread count is chosen and how indices are handed out to worker threads. The tests
 * go from the sizing rule through the per-index loop to the queue itself, from which a worker
 * draws until Next gives nothing. What several workers touch is atomic or under a mutex.
 */
#include "io/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "io/cpu_count.h"

namespace smr::io {
namespace {

TEST(ThreadCount, TakesTheRequestBoundedByTheWork) {
  EXPECT_EQ(ThreadCount(4, 100), 4);
  // Three items occupy at most three threads, and no work at all still gives 1, not 0.
  EXPECT_EQ(ThreadCount(4, 3), 3);
  EXPECT_EQ(ThreadCount(4, 0), 1);
  // A request of 0 or less means the available cores; the large count keeps the work from being
  // the smaller bound.
  EXPECT_EQ(ThreadCount(0, 1000000), AvailableCores());
  EXPECT_EQ(ThreadCount(-2, 1000000), AvailableCores());
  EXPECT_EQ(ThreadCount(0, 1), 1);
}

TEST(ForEachIndex, CallsEveryIndexOnceOnAnyNumberOfThreads) {
  for (const int threads : {1, 2, 7, 0}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5000}}) {
      std::vector<std::atomic<int>> calls(count);
      ForEachIndex(count, threads, [&](std::size_t i) { ++calls[i]; });
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(calls[i], 1) << "index " << i << " of " << count << ", " << threads << " threads";
      }
    }
  }
}

TEST(RunWorkers, StartsTheThreadsAskedForEachWithItsOwnWorker) {
  std::mutex mutex;
  std::set<std::thread::id> ids;
  std::atomic<std::size_t> done{0};
  // Each worker records its id before it takes an index, so one that finds the queue drained still
  // counts.
  RunWorkers(64, 3, [&](IndexQueue& queue) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      ids.insert(std::this_thread::get_id());
    }
    while (queue.Next()) ++done;
  });
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(done, 64u);
}

TEST(IndexQueue, GivesEachIndexOnceAndNoneOnceStopped) {
  IndexQueue queue(3);
  EXPECT_EQ(queue.Next(), 0u);
  EXPECT_EQ(queue.Next(), 1u);
  EXPECT_EQ(queue.Next(), 2u);
  EXPECT_EQ(queue.Next(), std::nullopt);
  EXPECT_EQ(queue.Next(), std::nullopt);
  IndexQueue stopped(5);
  EXPECT_EQ(stopped.Next(), 0u);
  stopped.Stop();
  EXPECT_EQ(stopped.Next(), std::nullopt);
}

TEST(RunWorkers, AStoppedQueueEndsEveryWorker) {
  std::atomic<std::size_t> taken{0};
  RunWorkers(1000, 1, [&](IndexQueue& queue) {
    while (const std::optional<std::size_t> i = queue.Next()) {
      ++taken;
      // A single worker takes 0 to 10, which is 11 indices, and its next call ends the loop.
      if (*i == 10) queue.Stop();
    }
  });
  EXPECT_EQ(taken, 11u);
  // On several threads every index up to the one that stopped is taken, and
  // each worker returns.
  taken = 0;
  RunWorkers(1000000, 4, [&](IndexQueue& queue) {
    while (const std::optional<std::size_t> i = queue.Next()) {
      ++taken;
      if (*i == 10) queue.Stop();
    }
  });
  EXPECT_GE(taken, 11u);
}

}  // namespace
}  // namespace smr::io
