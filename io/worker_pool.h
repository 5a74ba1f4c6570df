// Independent pieces of work (stations, grid cells, windows of a grid) on a
// few threads, the caller's among them: each index is taken once, by
// whichever thread is free, in no particular order. Work that writes only
// what belongs to its index gives the same result for any thread count.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>

namespace smr::io {

// The number of threads to use for `requested` (0 or less: one per
// available core, AvailableCores), never more than `count` and at least 1.
int ThreadCount(int requested, std::size_t count);

// The indices [0, count) as the threads of a pool take them.
class IndexQueue {
 public:
  explicit IndexQueue(std::size_t count) : count_(count) {}
  IndexQueue(const IndexQueue&) = delete;
  IndexQueue& operator=(const IndexQueue&) = delete;

  // The next index no thread has taken; none once all are taken or the
  // queue is stopped.
  std::optional<std::size_t> Next();
  // No index is given after this, to any thread (a failed piece of work
  // ends the others' too); those already taken are finished.
  void Stop() { stopped_ = true; }

 private:
  const std::size_t count_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopped_{false};
};

// Runs worker(queue) on ThreadCount(threads, count) threads that share one
// queue of [0, count), and returns when every one has returned. The threads
// it starts hold SIGINT, SIGTERM and SIGHUP back (CleanupSignalsHeld): the
// caller's thread handles them. A worker
// holds what one thread needs across its pieces (buffers, open datasets)
// and takes indices until Next gives none.
void RunWorkers(std::size_t count, int threads, const std::function<void(IndexQueue&)>& worker);

// Calls work(i) for every i in [0, count) on ThreadCount(threads, count)
// threads and returns when all are done.
void ForEachIndex(std::size_t count, int threads, const std::function<void(std::size_t)>& work);

}  // namespace smr::io
