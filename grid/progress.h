// The progress line of a grid run on standard error: the share of the cells
// done, redrawn a few times a second while enabled (only on a terminal) and
// cleared before every message, so that the two never mix.
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/status_line.h"

namespace grid {

class Progress {
 public:
  Progress(std::ostream& out, bool enabled, std::uint64_t totalCells);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void CellsDone(std::uint64_t cells) { done_.fetch_add(cells, std::memory_order_relaxed); }
  void Message(std::string_view line) { line_.Message(line); }  // thread-safe; adds the line end
  void Stop() { line_.Stop(); }                                 // stops the line and clears it

  // The line for `done` of `total` cells after `seconds`, without the
  // carriage return: "smr-grid: 45% of 80000 cells, 1234 cells/s".
  static std::string Line(std::uint64_t done, std::uint64_t total, double seconds);

 private:
  const std::uint64_t total_;
  std::atomic<std::uint64_t> done_{0};
  cli::StatusLine line_;  // last: its ticker reads the count
};

}  // namespace grid
