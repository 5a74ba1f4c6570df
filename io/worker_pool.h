// Runs independent pieces of work (stations, grid cells) on a few threads:
// each index once, in no particular order. No Python object may be touched
// from the work, which runs without the interpreter lock.
#pragma once

#include <cstddef>
#include <functional>

namespace smr::io {

// The number of threads to use for `requested` (0 or less: one per
// available core), never more than `count` and at least 1.
int ThreadCount(int requested, std::size_t count);

// Calls work(i) for every i in [0, count) on ThreadCount(threads, count)
// threads and returns when all are done.
void ForEachIndex(std::size_t count, int threads, const std::function<void(std::size_t)>& work);

}  // namespace smr::io
