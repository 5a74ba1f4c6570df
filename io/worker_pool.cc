/*
 * Shares indices among threads through one atomic counter: RunWorkers hands the same queue to each
 * worker, and ForEachIndex is a worker that loops on Next. The caller works too, then joins the
 * rest, which keeps the queue alive while they use it.
 */
#include "io/worker_pool.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "io/cpu_count.h"
#include "io/temporaries.h"

namespace smr::io {

int ThreadCount(int requested, std::size_t count) {
  int threads = requested > 0 ? requested : AvailableCores();
  // Requesting 8 threads for 3 indices gives 3; for none, 1.
  if (static_cast<std::size_t>(threads) > count)
    threads = static_cast<int>(std::max<std::size_t>(count, 1));
  return threads;
}

std::optional<std::size_t> IndexQueue::Next() {
  if (stopped_) return std::nullopt;
  // Concurrent callers get distinct values; past the end the counter merely keeps growing.
  const std::size_t i = next_.fetch_add(1);
  if (i >= count_) return std::nullopt;
  return i;
}

void RunWorkers(std::size_t count, int threads, const std::function<void(IndexQueue&)>& worker) {
  const int n = ThreadCount(threads, count);
  IndexQueue queue(count);
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(n - 1));
  {
    // The cleanup signals are the calling thread's to handle.
    const CleanupSignalsHeld held;
    for (int t = 1; t < n; ++t) {
      try {
        pool.emplace_back([&] { worker(queue); });
      } catch (const std::system_error&) {
        break;  // the threads already started do the rest: the same result
      }
    }
  }
  // The caller's signal mask is restored by now; the started threads inherited the blocked one.
  worker(queue);
  for (std::thread& thread : pool) thread.join();
}

void ForEachIndex(std::size_t count, int threads, const std::function<void(std::size_t)>& work) {
  RunWorkers(count, threads, [&](IndexQueue& queue) {
    while (const std::optional<std::size_t> i = queue.Next()) work(*i);
  });
}

}  // namespace smr::io
