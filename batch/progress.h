// Messages and the progress line of a batch run on standard error. The
// progress line is drawn a few times a second while enabled (only on a
// terminal) and is cleared before every message, so the two never mix.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string_view>
#include <thread>

namespace batch {

class Reporter {
 public:
  Reporter(std::ostream& out, bool progress);
  ~Reporter();
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  void Message(std::string_view line);  // thread-safe; adds the line end
  void CountRecord() { records_.fetch_add(1, std::memory_order_relaxed); }
  void CountStationDone() { stations_.fetch_add(1, std::memory_order_relaxed); }
  // Stops the progress line and clears it.
  void Stop();

 private:
  void Draw();  // under mutex_
  void Clear();
  std::ostream& out_;
  const bool progress_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool drawn_ = false;
  std::atomic<std::uint64_t> records_{0};
  std::atomic<std::uint64_t> stations_{0};
  std::chrono::steady_clock::time_point start_;
  std::thread ticker_;
};

}  // namespace batch
