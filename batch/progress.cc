#include "batch/progress.h"

#include <cstdio>

namespace batch {

Reporter::Reporter(std::ostream& out, bool progress)
    : out_(out), progress_(progress), start_(std::chrono::steady_clock::now()) {
  if (!progress_) return;
  ticker_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      wake_.wait_for(lock, std::chrono::milliseconds(250));
      if (!stopping_) Draw();
    }
  });
}

Reporter::~Reporter() { Stop(); }

void Reporter::Draw() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const std::uint64_t records = records_.load(std::memory_order_relaxed);
  const double rate = seconds > 0.0 ? static_cast<double>(records) / seconds : 0.0;
  char line[160];
  std::snprintf(line, sizeof line,
                "\rsmr-batch: %llu records read, %llu stations done, %.0f records/s\033[K",
                static_cast<unsigned long long>(records),
                static_cast<unsigned long long>(stations_.load(std::memory_order_relaxed)), rate);
  out_ << line << std::flush;
  drawn_ = true;
}

void Reporter::Clear() {
  if (!drawn_) return;
  out_ << "\r\033[K";
  drawn_ = false;
}

void Reporter::Message(std::string_view line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Clear();
  out_ << line << '\n' << std::flush;
}

void Reporter::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
  const std::lock_guard<std::mutex> lock(mutex_);
  Clear();
  out_ << std::flush;
}

}  // namespace batch
