#include "grid/progress.h"

#include <cstdio>
#include <string>

namespace grid {

Progress::Progress(std::ostream& out, bool enabled, std::uint64_t totalCells)
    : out_(out), enabled_(enabled), total_(totalCells), start_(std::chrono::steady_clock::now()) {
  if (!enabled_) return;
  ticker_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      wake_.wait_for(lock, std::chrono::milliseconds(250));
      if (!stopping_) Draw();
    }
  });
}

Progress::~Progress() { Stop(); }

std::string Progress::Line(std::uint64_t done, std::uint64_t total, double seconds) {
  const unsigned percent =
      total > 0 ? static_cast<unsigned>(done * 100 / total) : 100U;  // never 100 before the end
  const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
  char line[160];
  std::snprintf(line, sizeof line, "smr-grid: %u%% of %llu cells, %.0f cells/s", percent,
                static_cast<unsigned long long>(total), rate);
  return line;
}

void Progress::Draw() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  out_ << '\r' << Line(done_.load(std::memory_order_relaxed), total_, seconds) << "\033[K"
       << std::flush;
  drawn_ = true;
}

void Progress::Clear() {
  if (!drawn_) return;
  out_ << "\r\033[K";
  drawn_ = false;
}

void Progress::Message(std::string_view line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Clear();
  out_ << line << '\n' << std::flush;
}

void Progress::Stop() {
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

}  // namespace grid
