/*
 * Formats the progress line and hands the status line a callback that reads an atomic cell
 * counter, so workers count without a lock.
 */
#include "grid/progress.h"

#include <cstdio>
#include <string>

namespace grid {

Progress::Progress(std::ostream& out, bool enabled, std::uint64_t totalCells)
    : total_(totalCells), line_(out, enabled, [this](double seconds) {
        // Relaxed order is enough: no other data depends on this count.
        return Line(done_.load(std::memory_order_relaxed), total_, seconds);
      }) {}

Progress::~Progress() { Stop(); }

std::string Progress::Line(std::uint64_t done, std::uint64_t total, double seconds) {
  // Integer division rounds down, so 79999 of 80000 gives 99; no cells gives 100.
  const unsigned percent =
      total > 0 ? static_cast<unsigned>(done * 100 / total) : 100U;  // never 100 before the end
  const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
  char line[160];
  std::snprintf(line, sizeof line, "smr-grid: %u%% of %llu cells, %.0f cells/s", percent,
                static_cast<unsigned long long>(total), rate);
  return line;
}

}  // namespace grid
