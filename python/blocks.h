// Work on the worker pool in blocks, so that the calling thread can look
// for an interrupt between them: each block is some tens of milliseconds of
// work, and no worker runs while the caller looks.
#pragma once

#include <cstddef>
#include <functional>

namespace smr_python {

// Called on the calling thread after each block, with no worker running;
// it may throw, which ends the run there.
using BetweenBlocks = std::function<void()>;

// Station-years a thread simulates in one block: some tens of milliseconds
// of work in an optimised build, long enough that starting the threads
// costs nothing to speak of.
inline constexpr std::size_t kYearsPerThreadBlock = 8192;

// work(i) for every i in [0, count) on `threads` threads (0: one per
// core), in blocks of consecutive indices that hold about
// kYearsPerThreadBlock station-years a thread (`years(i)` of index i, at
// least one index a block); `between` after each block.
void ForEachInBlocks(std::size_t count, int threads,
                     const std::function<std::size_t(std::size_t)>& years,
                     const std::function<void(std::size_t)>& work, const BetweenBlocks& between);

}  // namespace smr_python
