/*
 * Collects output bytes in memory and writes them to a file descriptor in large pieces. The calls
 * go Open, Write as often as needed, Finish, then Commit, which renames the temporary file to its
 * final name; Discard, also run by the destructor, removes a file not yet committed. A failed step
 * returns false and leaves its reason in error_.
 */
#include "batch/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace batch {
namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

// Keeps the slash: 'out/a.csv' gives 'out/' and 'a.csv' gives an empty string. The temporary file
// thus lands in the same folder, as rename cannot cross file systems.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), toStandardOutput_(path_ == "-") {}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Fail(const char* what, int error) {
  const std::string name = toStandardOutput_ ? "standard output" : path_;
  error_ = std::string("cannot ") + what + " " + name + ": " + std::strerror(error);
  return false;
}

bool OutputFile::Open() {
  if (toStandardOutput_) {
    fd_ = STDOUT_FILENO;
    return true;
  }
  // The pid and a counter make the name unique among runs and outputs; the
  // mode 0666 lets the umask decide the final permissions as for any file.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = Folder(path_) + "." + BaseName(path_) + ".tmp" + std::to_string(::getpid()) + "." +
                 std::to_string(counter++);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    if (errno != EEXIST) break;
  }
  // Saved before clear() and the string building in Fail can change errno.
  const int error = errno;
  temporary_.clear();
  return Fail("create", error);
}

bool OutputFile::Write(std::string_view bytes) {
  // An earlier failure keeps its message; EBADF is reported only when there is none.
  if (fd_ < 0) return error_.empty() ? Fail("write", EBADF) : false;
  buffer_.append(bytes);
  return buffer_.size() < kBufferBytes || Flush();
}

bool OutputFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t wrote = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return Fail("write", errno);
    }
    // write may take fewer bytes than asked, so the loop goes on from there.
    done += static_cast<std::size_t>(wrote);
  }
  buffer_.clear();
  return true;
}

bool OutputFile::Finish() {
  if (fd_ < 0) return error_.empty() ? Fail("write", EBADF) : false;
  if (!Flush()) return false;
  const int fd = fd_;
  // Cleared before close, so that Discard cannot close the descriptor a second time.
  fd_ = -1;
  if (toStandardOutput_) return true;
  if (::close(fd) != 0) return Fail("write", errno);
  return true;
}

bool OutputFile::Commit() {
  if (toStandardOutput_) return true;
  if (temporary_.empty() || fd_ >= 0) return Fail("rename to", EBADF);
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) return Fail("rename to", errno);
  temporary_.clear();
  return true;
}

void OutputFile::Discard() {
  if (toStandardOutput_) {
    fd_ = -1;
    return;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  buffer_.clear();
}

}  // namespace batch
