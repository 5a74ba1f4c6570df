/*
 * Carries the bytes of an output through a 256 KiB buffer to a descriptor and gives the result its
 * final place as a separate step. The calls go Open or OpenForName, then the writes, Finish and
 * Commit; Discard, which the destructor runs too, drops what was not committed. OpenTarget settles
 * the mode, and Finish, Commit and Discard act by it. While output is held back, fd_ is the
 * unnamed file and directFd_ the real target, so Write and Flush need not know the difference. A
 * failure leaves its message in error_.
 */
#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/file_identity.h"
#include "io/temporaries.h"

namespace smr::io {
namespace {

// Larger writes go out without being copied into the buffer first.
constexpr std::size_t kBufferBytes = 1 << 18;

// Repeats after a short or interrupted write until all is out. `written` grows with each part, so
// after a failure it still tells how much went out, and errno holds the reason.
bool WriteAll(int fd, const char* bytes, std::size_t size, std::uint64_t& written) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(fd, bytes + done, size - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
    written += static_cast<std::uint64_t>(wrote);
  }
  return true;
}

}  // namespace

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), mode_(path_ == "-" ? Mode::StandardOutput : Mode::Replace) {}

OutputFile::~OutputFile() { Discard(); }

// Returns false so that a caller can return the call itself. The error comes as an argument
// because errno may change before the message is built.
bool OutputFile::Fail(const char* what, int error) {
  const std::string name = mode_ == Mode::StandardOutput ? "standard output" : path_;
  error_ = std::string("cannot ") + what + " " + name + ": " + std::strerror(error);
  return false;
}

void OutputFile::ForgetTemporary() {
  // Without the io:: the name would find this member instead of the function of the namespace.
  io::ForgetTemporary(slot_);
  slot_ = -1;
}

bool OutputFile::Open() { return OpenTarget(false, ""); }

bool OutputFile::OpenForName(std::string_view extension) {
  // Standard output has no name that a library could create a file under.
  if (mode_ == Mode::StandardOutput) return Fail("write", ESPIPE);
  return OpenTarget(true, extension);
}

bool OutputFile::OpenTarget(bool byName, std::string_view extension) {
  if (mode_ == Mode::StandardOutput) {
    fd_ = STDOUT_FILENO;
    return OpenHeld();
  }
  byName_ = byName;
  target_ = FollowLinks(path_);
  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return Fail("write", EISDIR);
  if (exists && !S_ISREG(info.st_mode) && !byName) {
    // A device or a FIFO cannot be replaced by a file; it takes the bytes.
    mode_ = Mode::Direct;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    return (fd_ >= 0 || Fail("open", errno)) && OpenHeld();
  }
  // A library needs a file of its own, which a device or a FIFO then takes
  // whole at Commit.
  const bool copied = exists && (info.st_nlink > 1 || !S_ISREG(info.st_mode));
  regularTarget_ = !exists || S_ISREG(info.st_mode);
  mode_ = copied ? Mode::InPlace : Mode::Replace;
  // Checked here so that a file that may not be written fails at opening, not after the whole run.
  if (mode_ == Mode::InPlace && ::access(target_.c_str(), W_OK) != 0) return Fail("write", errno);
  keep_ = exists && mode_ == Mode::Replace;
  // Read only when keep_ is set; for a name not yet taken they describe no file.
  owner_ = info.st_uid;
  group_ = info.st_gid;
  permissions_ = info.st_mode & 07777;
  // The pid and a counter make the name unique among runs and outputs; the
  // mode 0666 lets the umask decide the permissions of a new file.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // "out/y.csv" becomes, for example, "out/.y.csv.tmp4711.0". Staying in the target's folder
    // keeps both names on one file system, which rename requires.
    temporary_ = FolderOf(target_) + "." + BaseNameOf(target_) + ".tmp" +
                 std::to_string(::getpid()) + "." + std::to_string(counter++) +
                 std::string(extension);
    if (byName) {
      // The library creates the file; a name taken (by a run of the same
      // pid long gone) is passed over, never handed to it.
      struct stat taken {};
      if (::lstat(temporary_.c_str(), &taken) == 0) continue;
      slot_ = RegisterTemporary(temporary_, false);
      return true;
    }
    slot_ = RegisterTemporary(temporary_, false);  // before it exists: a signal may come next
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    // Saved first, since forgetting the temporary may change errno.
    const int error = errno;
    ForgetTemporary();
    // Only a name already taken is worth another try; O_EXCL reports it instead of opening the
    // other file.
    if (error != EEXIST || attempt == 99) {
      temporary_.clear();
      return Fail("create", error);
    }
  }
  // Reached when a library was to create the file and all 100 names were taken.
  if (fd_ < 0) {
    temporary_.clear();
    return Fail("create", EEXIST);
  }
  if (keep_) KeepOwnerAndMode(fd_);
  return true;
}

bool OutputFile::FailHeld(const char* what, int error) {
  const std::string name = mode_ == Mode::StandardOutput ? "standard output" : path_;
  error_ =
      std::string("cannot ") + what + " " + name + " in " + heldIn_ + ": " + std::strerror(error);
  return false;
}

bool OutputFile::OpenHeld() {
  if (!hold_) return true;
  const char* folder = std::getenv("TMPDIR");
  heldIn_ = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  int held = ::open(heldIn_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // EISDIR is the answer of a kernel that does not know O_TMPFILE and sees only a folder opened
  // for writing.
  if (held < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = heldIn_ + "/.smr-held.XXXXXX";
    held = ::mkostemp(name.data(), O_CLOEXEC);
    if (held >= 0) ::unlink(name.c_str());
  }
  // fd_ is still the target at this point, so Discard can close it.
  if (held < 0) {
    return FailHeld("hold back the output for", errno);
  }
  directFd_ = fd_;
  fd_ = held;
  heldFd_ = held;
  return true;
}

bool OutputFile::DeliverHeld() {
  const int held = heldFd_;
  // Cleared before sending, because Send takes a set heldFd_ to mean that bytes are not yet
  // delivered: it would neither count them nor treat a closed pipe as one.
  heldFd_ = -1;
  bool ok = ::lseek(held, 0, SEEK_SET) == 0;
  int error = errno;
  std::string chunk(kBufferBytes, '\0');
  while (ok) {
    const ssize_t got = ::read(held, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      error = errno;
      break;
    }
    // Send writes to fd_, so the target is lent to it for one chunk. It is taken back each time,
    // as directFd_ still owns it and Discard would otherwise close it twice.
    fd_ = directFd_;
    if (!Send(std::string_view(chunk.data(), static_cast<std::size_t>(got)))) {
      fd_ = -1;
      ::close(held);
      return false;
    }
    fd_ = -1;
  }
  ::close(held);
  if (!ok) return FailHeld("read back the output held for", error);
  const int direct = directFd_;
  // Given up before the close, so that Discard does not close the same number again.
  directFd_ = -1;
  if (mode_ == Mode::Direct && ::close(direct) != 0) return Fail("write", errno);
  return true;
}

void OutputFile::KeepOwnerAndMode(int fd) const {
  // The owner first: changing it clears the set-user-ID bits.
  if (::fchown(fd, owner_, group_) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), group_);
  (void)::fchmod(fd, permissions_);
}

bool OutputFile::Write(std::string_view bytes) {
  // An earlier failure keeps its own message, which says more than a bad descriptor.
  if (fd_ < 0) return error_.empty() ? Fail("write", EBADF) : false;
  if (bytes.size() < kBufferBytes) {
    buffer_.append(bytes);
    // With 200000 bytes waiting, 100000 more make 300000, above the 262144 of the buffer, and all
    // of them go out together.
    return buffer_.size() < kBufferBytes || Flush();
  }
  // What is buffered goes first, or the large piece would overtake it.
  return Flush() && Send(bytes);
}

bool OutputFile::Flush() {
  if (!Send(buffer_)) return false;
  buffer_.clear();
  return true;
}

bool OutputFile::Send(std::string_view bytes) {
  std::uint64_t written = 0;
  const bool ok = WriteAll(fd_, bytes.data(), bytes.size(), written);
  const int error = errno;
  const bool held = heldFd_ >= 0;  // into the unnamed file, not yet delivered
  if (!held && (mode_ == Mode::StandardOutput || mode_ == Mode::Direct)) delivered_ += written;
  if (!ok) {
    // Only a pipe that really received output ends the process; a failure of the unnamed file is
    // reported like any other.
    if (error == EPIPE && mode_ == Mode::StandardOutput && !held) EndByBrokenPipe();
    return held ? FailHeld("hold back the output for", error) : Fail("write", error);
  }
  return true;
}

bool OutputFile::Finish() {
  if (byName_) {
    // The library has written and closed the file.
    if (!error_.empty()) return false;
    if (temporary_.empty()) return Fail("write", EBADF);
    if (!keep_) return true;
    // The library created this file itself, so its owner and mode can be set only now. A read-only
    // descriptor is enough for that.
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return Fail("write", errno);
    KeepOwnerAndMode(fd);
    ::close(fd);
    return true;
  }
  if (fd_ < 0) return error_.empty() ? Fail("write", EBADF) : false;
  if (!Flush()) return false;
  const int fd = fd_;
  // A negative fd_ marks the output as finished; Commit refuses one that is still open.
  fd_ = -1;
  if (mode_ == Mode::StandardOutput || heldFd_ >= 0) return true;  // kept for Commit
  // Some file systems report a failed write only at close, so this result counts as well.
  if (::close(fd) != 0) return Fail("write", errno);
  return true;
}

// Changes nothing on disk, so a caller can ask it before any output is committed.
bool OutputFile::CheckCommittable() {
  if (mode_ == Mode::StandardOutput || mode_ == Mode::Direct) return true;
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return Fail("rename to", EISDIR);
  }
  if (mode_ == Mode::InPlace) return ::access(target_.c_str(), W_OK) == 0 || Fail("write", errno);
  const std::string folder = FolderOf(target_);
  // Renaming needs write and search permission on the folder, not on the file that is replaced.
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0 ||
         Fail("rename to", errno);
}

bool OutputFile::Commit() {
  switch (mode_) {
    case Mode::StandardOutput:
    case Mode::Direct:
      if (heldFd_ < 0) return true;
      if (fd_ >= 0) return Fail("write", EBADF);  // not finished
      return DeliverHeld();
    case Mode::Replace:
      if (temporary_.empty() || fd_ >= 0) return Fail("rename to", EBADF);
      // The rename swaps the name in one step, so a reader finds either the older file or the
      // whole new one. If it fails, the temporary stays registered for Discard.
      if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail("rename to", errno);
      ForgetTemporary();
      temporary_.clear();
      return true;
    case Mode::InPlace:
      if (temporary_.empty() || fd_ >= 0) return Fail("write", EBADF);
      return CopyInPlace();
  }
  return false;
}

bool OutputFile::CopyInPlace() {
  const int in = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("write", errno);
  struct stat info {};
  // Opened without O_TRUNC, which would empty the older file before room for the new one is
  // assured.
  const int out =
      ::fstat(in, &info) == 0 ? ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY) : -1;
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return Fail("write", error);
  }
  const auto failed = [&](int error) {
    ::close(in);
    ::close(out);
    return Fail("write", error);
  };
  // A device or a FIFO just takes the bytes.
  struct stat target {};
  const bool regular = ::fstat(out, &target) == 0 && S_ISREG(target.st_mode);
  // Nothing is overwritten until the disk holds room for all of it.
  const int reserved = regular ? ::posix_fallocate(out, 0, info.st_size) : 0;
  // posix_fallocate returns its error instead of setting errno. The two values let through come
  // from file systems that cannot reserve, and EINVAL also from an empty file; the copy then goes
  // on without a reservation.
  if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) return failed(reserved);
  std::string chunk(kBufferBytes, '\0');
  std::uint64_t written = 0;
  while (true) {
    const ssize_t got = ::read(in, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(errno);
    if (got == 0) break;
    if (!WriteAll(out, chunk.data(), static_cast<std::size_t>(got), written)) return failed(errno);
  }
  // Cuts off the tail of a longer older file: 600 bytes written over 1000 leave 600.
  if (regular && ::ftruncate(out, info.st_size) != 0) return failed(errno);
  ::close(in);
  if (::close(out) != 0) return Fail("write", errno);
  ::unlink(temporary_.c_str());
  ForgetTemporary();
  temporary_.clear();
  return true;
}

// Can be called in any state and more than once, since each descriptor and name is cleared as it
// is released. After a successful Commit temporary_ is empty, so the committed file is not
// touched.
void OutputFile::Discard() {
  if (heldFd_ >= 0) {
    ::close(heldFd_);
    // Until Finish both hold the same descriptor, which must be closed only once.
    if (fd_ == heldFd_) fd_ = -1;
    heldFd_ = -1;
  }
  if (directFd_ >= 0) {
    if (mode_ == Mode::Direct) ::close(directFd_);  // standard output stays open
    directFd_ = -1;
  }
  if (mode_ == Mode::StandardOutput) {
    fd_ = -1;
    return;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    ForgetTemporary();
    temporary_.clear();
  }
  buffer_.clear();
}

}  // namespace smr::io
