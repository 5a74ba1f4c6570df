// Buffered reading of one input, a file, standard input or bytes held in
// memory, as bytes and as lines. The readers of both climate formats sit on
// top of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace smr::input {

class ByteInput {
 public:
  // Reads the file descriptor, closing it at the end when it is owned.
  ByteInput(int fd, bool ownsFd);
  // Reads the given bytes (for tests and small inputs).
  explicit ByteInput(std::string bytes);
  ~ByteInput();
  ByteInput(const ByteInput&) = delete;
  ByteInput& operator=(const ByteInput&) = delete;

  // Opens a file by name; nullptr with the system's reason when it cannot.
  static std::unique_ptr<ByteInput> OpenFile(const std::string& path, std::string& error);

  // The next byte (0 to 255) or -1 at the end of the input or after a read
  // error.
  int Get() {
    if (position_ < buffer_.size()) return static_cast<unsigned char>(buffer_[position_++]);
    return Refill() ? static_cast<unsigned char>(buffer_[position_++]) : -1;
  }
  int Peek() {
    if (position_ < buffer_.size()) return static_cast<unsigned char>(buffer_[position_]);
    return Refill() ? static_cast<unsigned char>(buffer_[position_]) : -1;
  }

  // The bytes up to the next LF (without it), not consumed; at most
  // kMaxPeek bytes when no LF comes sooner.
  std::string_view PeekLine();
  // Consumes `count` bytes already seen through Peek or PeekLine.
  void Skip(std::size_t count);

  // Reads up to and including the next LF. `line` receives at most maxKeep
  // bytes of it, the LF and a CR just before it removed; the rest of a longer
  // line is consumed and dropped (truncated is then true). False when the
  // input holds no further byte.
  bool ReadLine(std::string& line, std::size_t maxKeep, bool& truncated);

  // Where a block of the unread bytes may end: the length of their longest
  // prefix of whole records of at most `size` bytes, else of the shortest
  // one, or npos when no record is known to end within them. `atEnd`: no
  // byte follows them, so the last record ends with them.
  using BlockCut =
      std::function<std::size_t(std::string_view unread, std::size_t size, bool atEnd)>;

  // Reads whole records, at most about `size` bytes of them without waiting
  // for more input than one record: those the cut gives (by default lines:
  // up to and including the last LF within the first `size` unread bytes, or
  // the first LF after them, or to the end of the input). A pipe gives what
  // it holds: the records already there are a block. After a read error the
  // end of the input is not a record end.
  // Nothing is consumed, and false is returned, when no record ends within
  // `limit` bytes or the input holds no further record.
  bool ReadBlock(std::string& block, std::size_t size, std::size_t limit, const BlockCut& cut = {});

  // ReadBlock with the same cut would wait for a pipe or terminal to give
  // more.
  bool WouldWait(const BlockCut& cut = {});
  // No read can wait for more input to come: bytes in memory or a regular
  // file.
  bool NeverWaits() const;

  // A read of the underlying file failed; the input then ends early.
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // The file descriptor read; -1 for bytes held in memory.
  int fd() const { return fd_; }
  // The number of bytes consumed since the start.
  std::uint64_t consumed() const { return dropped_ + position_; }

  static constexpr std::size_t kMaxPeek = 1 << 16;

 private:
  // Reads more bytes after the unread ones; false at the end or on error.
  bool Refill();

  int fd_ = -1;
  bool ownsFd_ = false;
  bool atEnd_ = false;
  std::string buffer_;
  std::size_t position_ = 0;
  std::uint64_t dropped_ = 0;  // consumed bytes no longer in buffer_
  std::string error_;
};

}  // namespace smr::input
