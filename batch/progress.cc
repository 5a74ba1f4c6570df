/*
 * Turns counters and byte positions into the text of the progress line. The status line calls back
 * into Text, which loads the two atomics, asks the byte callback if there is one, and hands the
 * result to ProgressLine, a function of its arguments alone. InputPosition fixes the sizes once in
 * its constructor, then needs one Opened for each name, in the same order and for failed opens
 * too, because that call alone advances the index.
 */
#include "batch/progress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace batch {

std::string Counted(std::uint64_t count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

namespace {

// "0:07", "12:30", "2:05:00".
std::string Duration(std::uint64_t seconds) {
  char text[32];
  if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    // 5940 s gives 5940 / 3600 = 1, then 99 % 60 = 39, then 0: "1:39:00".
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return text;
}

}  // namespace

std::string ProgressLine(const ProgressCounts& counts, double seconds) {
  std::string line = "smr-batch: ";
  const InputBytes& bytes = counts.bytes;
  const bool sized = bytes.total > 0;
  if (sized) {
    const std::uint64_t read = std::min(bytes.read, bytes.total);
    // In double: a count of bytes times 100 would not overflow, but stay exact enough.
    const auto percent = static_cast<std::uint64_t>(static_cast<double>(read) * 100.0 /
                                                    static_cast<double>(bytes.total));
    // The cap at 99 holds even if the division in double rounds up to 100 with a few bytes unread.
    line +=
        std::to_string(read == bytes.total ? 100 : std::min<std::uint64_t>(percent, 99)) + "%, ";
  }
  const double rate = seconds > 0.0 ? static_cast<double>(counts.records) / seconds : 0.0;
  char perSecond[32];
  std::snprintf(perSecond, sizeof perSecond, "%.0f records/s", rate);
  line += Counted(counts.records, "record", "records") + " read, " +
          Counted(counts.stations, "station", "stations") + " done, " + perSecond;
  if (sized && bytes.read > 0 && seconds >= 1.0) {
    const std::uint64_t left = bytes.total - std::min(bytes.read, bytes.total);
    // Takes the average speed so far: 250 of 1000 bytes in 10 s gives 10 * 750 / 250 = 30 s. The
    // check on bytes.read keeps the divisor above zero.
    const double estimate = seconds * static_cast<double>(left) / static_cast<double>(bytes.read);
    line += ", " + Duration(static_cast<std::uint64_t>(std::llround(estimate))) + " left";
  }
  return line;
}

Reporter::Reporter(std::ostream& out, bool progress, std::function<InputBytes()> bytes)
    : bytes_(std::move(bytes)),
      line_(out, progress, [this](double seconds) { return Text(seconds); }) {}

Reporter::~Reporter() { Stop(); }

std::string Reporter::Text(double seconds) const {
  ProgressCounts counts;
  // Relaxed loads are enough: the counts are independent, and no other data is published through
  // them.
  counts.records = records_.load(std::memory_order_relaxed);
  counts.stations = stations_.load(std::memory_order_relaxed);
  if (bytes_) counts.bytes = bytes_();
  return ProgressLine(counts, seconds);
}

InputPosition::InputPosition(const std::vector<std::string>& names) {
  bool allSized = !names.empty();
  for (const std::string& name : names) {
    struct stat status {};
    const bool known =
        name == "-" ? ::fstat(STDIN_FILENO, &status) == 0 : ::stat(name.c_str(), &status) == 0;
    std::uint64_t start = 0;
    if (name == "-" && known && S_ISREG(status.st_mode)) {
      const off_t offset = ::lseek(STDIN_FILENO, 0, SEEK_CUR);  // `< file` after a read
      start = offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
    }
    if (!known || !S_ISREG(status.st_mode)) allSized = false;
    const std::uint64_t size =
        known && status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    // Pushed for unsized inputs as well, so that the indexes keep matching the names.
    starts_.push_back(start);
    // The minimum stops the unsigned subtraction from wrapping when the offset is already past the
    // end.
    sizes_.push_back(size - std::min(start, size));
    total_ += sizes_.back();
  }
  if (!allSized) total_ = 0;
}

InputPosition::~InputPosition() {
  if (fd_ >= 0) ::close(fd_);
}

void InputPosition::Opened(int fd) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The input being left counts in full, even if it was not read to its end. The first call has
  // none to add.
  if (current_ > 0 && current_ <= sizes_.size()) before_ += sizes_[current_ - 1];
  ++current_;
  if (fd_ >= 0) ::close(fd_);
  // The duplicate shares the reader's file offset, and outlives its descriptor.
  fd_ = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}

InputBytes InputPosition::Now() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (total_ == 0) return {};
  std::uint64_t read = before_;
  if (fd_ >= 0 && current_ > 0 && current_ <= sizes_.size()) {
    // Moving by zero only asks for the offset; a real move would shift the reader too.
    const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
    if (offset > 0) {
      const std::uint64_t here = static_cast<std::uint64_t>(offset);
      const std::uint64_t start = starts_[current_ - 1];
      read += std::min(here - std::min(here, start), sizes_[current_ - 1]);
    }
  }
  return {std::min(read, total_), total_};
}

}  // namespace batch
