// Messages and the progress line of a batch run on standard error. The
// progress line is drawn a few times a second while enabled (only on a
// terminal) and is cleared before every message, so the two never mix.
// When every input is a regular file, it also shows how much of the input
// has been read and an estimate of the time left.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/status_line.h"

namespace batch {

// "1 record", "0 records", "2 records": the count and the English word for it.
std::string Counted(std::uint64_t count, std::string_view singular, std::string_view plural);

// How far the reading has come through the inputs.
struct InputBytes {
  std::uint64_t read = 0;
  std::uint64_t total = 0;  // 0: unknown (an input that is not a regular file)
};

struct ProgressCounts {
  std::uint64_t records = 0;
  std::uint64_t stations = 0;
  InputBytes bytes;
};

// The progress line without the carriage return and the erase, `seconds`
// after the start: "smr-batch: 42%, 1 record read, 0 stations done, 1
// records/s, 0:12 left". The percentage is cut, not rounded (100% only once
// everything is read); the time left needs a second of run and a byte read.
std::string ProgressLine(const ProgressCounts& counts, double seconds);

class Reporter {
 public:
  // `bytes` is asked at every drawing; none: the input size is unknown.
  Reporter(std::ostream& out, bool progress, std::function<InputBytes()> bytes = nullptr);
  ~Reporter();
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  void Message(std::string_view line) { line_.Message(line); }  // thread-safe; adds the line end
  void CountRecords(std::uint64_t n) { records_.fetch_add(n, std::memory_order_relaxed); }
  void CountStationDone() { stations_.fetch_add(1, std::memory_order_relaxed); }
  // Stops the progress line and clears it.
  void Stop() { line_.Stop(); }

 private:
  std::string Text(double seconds) const;
  const std::function<InputBytes()> bytes_;
  std::atomic<std::uint64_t> records_{0};
  std::atomic<std::uint64_t> stations_{0};
  cli::StatusLine line_;  // last: its ticker reads the counts
};

// The bytes read of a run's inputs, read in order: the sizes of regular
// files are taken when it is made, the position in the current one from the
// file offset that its reader shares with a duplicate of its descriptor (so
// any thread may ask).
class InputPosition {
 public:
  // `names` as on the command line ("-": standard input).
  explicit InputPosition(const std::vector<std::string>& names);
  ~InputPosition();
  InputPosition(const InputPosition&) = delete;
  InputPosition& operator=(const InputPosition&) = delete;

  // The next input was opened and is read through `fd` (-1: it could not be
  // opened).
  void Opened(int fd);
  InputBytes Now();  // thread-safe

 private:
  std::mutex mutex_;
  std::vector<std::uint64_t> sizes_;  // the bytes of each input from its offset at the start
  std::vector<std::uint64_t> starts_;
  std::uint64_t total_ = 0;   // 0: some input is not a regular file
  std::size_t current_ = 0;   // 1 + the index of the input being read; 0: none yet
  std::uint64_t before_ = 0;  // the bytes of the inputs before the current one
  int fd_ = -1;               // a duplicate of the current input's descriptor
};

}  // namespace batch
