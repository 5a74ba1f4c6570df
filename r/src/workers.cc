/*
 * Runs indexed work on the worker pool and carries a failure back to the calling thread. Each
 * worker draws indices from the shared queue until it is empty or stopped.
 */
#include "workers.h"

#include <Rcpp.h>

#include <exception>
#include <mutex>

#include "smr/io/cpu_count.h"
#include "smr/io/worker_pool.h"

namespace smr_r {

void ForEachIndexFromR(std::size_t count, int threads,
                       const std::function<void(std::size_t)>& work) {
  std::exception_ptr failure;
  std::mutex mutex;
  smr::io::RunWorkers(count, threads, [&](smr::io::IndexQueue& queue) {
    while (const std::optional<std::size_t> i = queue.Next()) {
      try {
        work(*i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        // Workers may fail together; the lock lets one exception in and later ones are dropped.
        if (!failure) failure = std::current_exception();
        // Ends the handing out of indices, so some may never be worked on after a failure.
        queue.Stop();
        return;
      }
    }
  });
  if (failure) std::rethrow_exception(failure);
}

void StopOnInterrupt() { Rcpp::checkUserInterrupt(); }

}  // namespace smr_r

// The cores the process may use, as smr-batch counts them.
// [[Rcpp::export]]
int smr_available_cores() { return smr::io::AvailableCores(); }
