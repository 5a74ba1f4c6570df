// The worker pool (smr/io/worker_pool.h) driven from R's thread. The
// workers touch plain memory only, never R; what one of them throws (no
// memory) is thrown again on R's thread once every worker has joined, where
// Rcpp turns it into an R error.
#pragma once

#include <cstddef>
#include <functional>

namespace smr_r {

// work(i) for every i in [0, count) on `threads` threads (0: every core the
// process may use).
void ForEachIndexFromR(std::size_t count, int threads,
                       const std::function<void(std::size_t)>& work);

// Throws Rcpp's interrupt, ending the call as Ctrl-C does, when the user has
// pressed it. R's thread only, with no worker running.
void StopOnInterrupt();

}  // namespace smr_r
