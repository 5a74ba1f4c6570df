/*
 * Serves bytes, lines and blocks from one buffer whose unread part starts at position_. Consuming
 * only moves position_; Refill alone reads the descriptor, dropping the consumed front and
 * appending a chunk. A view into the buffer, such as PeekLine's, therefore holds only until the
 * next refill. A read error ends the input as its true end does, but failed() tells the two apart.
 */
#include "input/byte_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace smr::input {
namespace {
constexpr std::size_t kChunk = 1 << 20;

// ReadBlock's default cut, whole lines; `searched`: the unread bytes known to
// hold no LF past `size`.
std::size_t LineBlockLength(std::string_view unread, std::size_t size, bool atEnd,
                            std::size_t searched) {
  // With "ab\ncd\nef\n" and size 7, the last LF within "ab\ncd\ne" is at 5, so the block is 6
  // bytes long.
  std::size_t end = unread.substr(0, size).rfind('\n');
  if (end == std::string_view::npos && unread.size() > size) {
    // Starting past the bytes already searched saves scanning a long line again after every
    // refill.
    end = unread.find('\n', std::max(size, searched));
  }
  if (end != std::string_view::npos) return end + 1;
  // An empty rest gives npos, so the end of the input never yields an empty block.
  return atEnd && !unread.empty() ? unread.size() : std::string_view::npos;
}

}  // namespace

ByteInput::ByteInput(int fd, bool ownsFd) : fd_(fd), ownsFd_(ownsFd) {}

// With atEnd_ set from the start, Refill never tries to read the missing descriptor.
ByteInput::ByteInput(std::string bytes) : atEnd_(true), buffer_(std::move(bytes)) {}

ByteInput::~ByteInput() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

std::unique_ptr<ByteInput> ByteInput::OpenFile(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<ByteInput>(fd, true);
}

bool ByteInput::Refill() {
  if (atEnd_) return position_ < buffer_.size();
  // Keep the unread bytes: PeekLine may look ahead over several chunks.
  buffer_.erase(0, position_);
  // Moving position_ into dropped_ leaves consumed() unchanged by a refill.
  dropped_ += position_;
  position_ = 0;
  const std::size_t kept = buffer_.size();
  buffer_.resize(kept + kChunk);
  ssize_t got = 0;
  do {
    got = ::read(fd_, buffer_.data() + kept, kChunk);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    if (got < 0) error_ = std::strerror(errno);
    atEnd_ = true;
    buffer_.resize(kept);
    // True here means that unread bytes remain, not that new ones came.
    return kept > 0;
  }
  buffer_.resize(kept + static_cast<std::size_t>(got));
  return true;
}

std::string_view ByteInput::PeekLine() {
  while (true) {
    const std::string_view unread = std::string_view(buffer_).substr(position_);
    const std::size_t lf = unread.find('\n');
    if (lf != std::string_view::npos) return unread.substr(0, lf);
    if (unread.size() >= kMaxPeek || atEnd_) return unread.substr(0, kMaxPeek);
    // Refill only grows the buffer while nothing has been consumed.
    const std::size_t before = buffer_.size() - position_;
    // At the end Refill still returns true while unread bytes are kept, so an unchanged size is
    // what shows that no more will come.
    if (!Refill() || buffer_.size() - position_ == before) {
      return std::string_view(buffer_).substr(position_, kMaxPeek);
    }
  }
}

void ByteInput::Skip(std::size_t count) {
  while (count > 0 && Peek() >= 0) {
    const std::size_t step = std::min(count, buffer_.size() - position_);
    position_ += step;
    count -= step;
  }
}

bool ByteInput::ReadLine(std::string& line, std::size_t maxKeep, bool& truncated) {
  line.clear();
  truncated = false;
  if (Peek() < 0) return false;
  std::size_t total = 0;
  // Refill is called only once everything is consumed, so here it returns true only for new bytes;
  // a last line without LF ends the loop this way.
  while (position_ < buffer_.size() || Refill()) {
    const char* start = buffer_.data() + position_;
    const std::size_t available = buffer_.size() - position_;
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): searches bytes, not a C string.
    const void* found = std::memchr(start, '\n', available);
    const std::size_t take = found != nullptr
                                 ? static_cast<std::size_t>(static_cast<const char*>(found) - start)
                                 : available;
    // `line` never grows beyond maxKeep, so the subtraction cannot wrap.
    line.append(start, std::min(take, maxKeep - line.size()));
    total += take;
    position_ += take;
    if (found != nullptr) {
      ++position_;
      break;
    }
  }
  truncated = total > maxKeep;
  // The last byte of a truncated line comes from its middle, so a CR there is content.
  if (!truncated && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool ByteInput::WouldWait(const BlockCut& cut) {
  const std::string_view unread = std::string_view(buffer_).substr(position_);
  // A cut at size 0 looks no further than the first record end.
  if (atEnd_ || (cut ? cut(unread, 0, false) : unread.find('\n')) != std::string_view::npos) {
    return false;
  }
  pollfd ready{fd_, POLLIN, 0};
  int got = 0;
  do {
    // The zero timeout makes poll return at once; 0 means nothing to read yet, while data or a
    // hang-up counts as ready.
    got = ::poll(&ready, 1, 0);
  } while (got < 0 && errno == EINTR);
  return got == 0;
}

bool ByteInput::NeverWaits() const {
  struct stat status {};
  return fd_ < 0 || (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode));
}

bool ByteInput::ReadBlock(std::string& block, std::size_t size, std::size_t limit,
                          const BlockCut& cut) {
  block.clear();
  std::size_t searched = 0;
  while (true) {
    const std::string_view unread = std::string_view(buffer_).substr(position_);
    // The bytes lost to a read error may have ended the last record otherwise.
    const bool atEnd = atEnd_ && !failed();
    // Called on whatever is unread, so that a pipe's records already there
    // are a block.
    const std::size_t length =
        cut ? cut(unread, size, atEnd) : LineBlockLength(unread, size, atEnd, searched);
    if (length == std::string_view::npos) {
      if (atEnd_ || unread.size() > limit) return false;
      // A refill keeps the unread bytes in order from the front, so this count stays valid for the
      // next round.
      searched = unread.size();
      // The result can be ignored: at the end atEnd_ is set, and the next round asks the cut once
      // more, now able to accept a last record without LF.
      Refill();
      continue;
    }
    if (length > limit) return false;
    block.assign(unread.substr(0, length));
    position_ += length;
    return true;
  }
}

}  // namespace smr::input
