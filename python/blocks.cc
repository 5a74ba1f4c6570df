/*
 * Cuts an index range into consecutive blocks by summed weight and runs them one after another on
 * the worker pool, calling back after each.
 */
#include "python/blocks.h"

#include "io/worker_pool.h"

namespace smr_python {

void ForEachInBlocks(std::size_t count, int threads,
                     const std::function<std::size_t(std::size_t)>& years,
                     const std::function<void(std::size_t)>& work, const BetweenBlocks& between) {
  const int threadCount = smr::io::ThreadCount(threads, count);
  const std::size_t blockYears = static_cast<std::size_t>(threadCount) * kYearsPerThreadBlock;
  for (std::size_t begin = 0; begin < count;) {
    std::size_t end = begin;
    // `end == begin` admits one index whatever its weight, so blocks advance: on one thread,
    // weights 5000, 5000, 5000 make blocks of two and one.
    for (std::size_t held = 0; end < count && (end == begin || held < blockYears); ++end) {
      held += years(end);
    }
    smr::io::ForEachIndex(end - begin, threadCount, [&](std::size_t i) { work(begin + i); });
    begin = end;
    between();
  }
}

}  // namespace smr_python
