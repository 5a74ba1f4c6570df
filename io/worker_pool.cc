#include "io/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace smr::io {

int ThreadCount(int requested, std::size_t count) {
  int threads = requested;
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (static_cast<std::size_t>(threads) > count)
    threads = static_cast<int>(std::max<std::size_t>(count, 1));
  return threads;
}

void ForEachIndex(std::size_t count, int threads, const std::function<void(std::size_t)>& work) {
  const int n = ThreadCount(threads, count);
  std::atomic<std::size_t> next{0};
  const auto run = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  if (n == 1) {
    run();
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(n - 1));
  for (int t = 1; t < n; ++t) pool.emplace_back(run);
  run();
  for (std::thread& thread : pool) thread.join();
}

}  // namespace smr::io
