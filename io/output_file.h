// Where the rows of an output go. A named regular file (or a name not yet
// taken) is written under a temporary name in the folder of the file it
// finally designates (symbolic links followed) and renamed over it only when
// the run has succeeded, keeping the mode and, where the user may set them,
// the owner and group of the file it replaces: a failed run never leaves a
// half-written file in place of an older one. A file with several hard links
// is instead rewritten in place from the finished temporary file, so that
// its links stay. A name that is no regular file (a device, a FIFO, a
// terminal) and "-", standard output, are written directly. A file that a
// library writes by its name (a GeoPackage) takes its name the same ways,
// except that a target that is no regular file takes the finished file's
// bytes at Commit, as a file with several links does.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "io/run_output.h"

namespace smr::io {

// A destination of output bytes, written in order.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // False when the bytes could not be written; error() then says why.
  [[nodiscard]] virtual bool Write(std::string_view bytes) = 0;
  virtual const std::string& error() const = 0;
};

class OutputFile : public OutputStream, public RunOutput {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile() override;  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file, or opens a target that is written directly
  // (nothing for standard output). Fails for a folder.
  [[nodiscard]] bool Open() override;
  // For a file that a library creates and writes by its name: chooses, as
  // Open does, how the finished file will take its name, and gives it a
  // temporary name (ending in `extension`, not yet taken) for the library to
  // create; Write is not used. Call Finish once the library has closed it.
  [[nodiscard]] bool OpenForName(std::string_view extension);
  const std::string& temporaryPath() const { return temporary_; }
  [[nodiscard]] bool Write(std::string_view bytes) override;
  // Flushes and closes the file; every write is checked by now. Standard
  // output closed by its reader (EPIPE) ends the process by SIGPIPE, its
  // temporary files removed.
  [[nodiscard]] bool Finish() override;
  // Whether the finished file can still take its name: the target is no
  // folder and its folder (for a file rewritten in place: the file) is
  // writable.
  [[nodiscard]] bool CheckCommittable() override;
  // Renames the finished file to its name, or rewrites a file with several
  // hard links in place (space for it is reserved first, so that a full disk
  // leaves the older file whole).
  [[nodiscard]] bool Commit() override;
  // Removes the temporary file; the file of that name is left as it was.
  void Discard();

  const std::string& path() const override { return path_; }
  // Commit rewrites the target in place instead of renaming over it.
  bool writesInPlace() const override { return mode_ == Mode::InPlace; }
  // Commit copies the file into a target that is no regular file, or the
  // bytes held back into a target written directly.
  bool commitsToStream() const override {
    return (mode_ == Mode::InPlace && !regularTarget_) || heldFd_ >= 0;
  }
  // A target written directly (standard output, a FIFO, a device) takes the
  // bytes only at Commit; until then they are held in an unnamed file in
  // TMPDIR (/tmp without it), which no exit can leave behind.
  void HoldUntilCommit() override { hold_ = true; }
  // The bytes already delivered to a target written directly, which a
  // failed run cannot take back.
  std::uint64_t bytesDelivered() const override { return delivered_; }
  // "cannot write PATH: reason" style, after a failure.
  const std::string& error() const override { return error_; }

 private:
  enum class Mode : std::uint8_t { StandardOutput, Direct, Replace, InPlace };
  [[nodiscard]] bool OpenTarget(bool byName, std::string_view extension);
  [[nodiscard]] bool Flush();
  // Writes the bytes out whole; the bytes delivered counted.
  [[nodiscard]] bool Send(std::string_view bytes);
  [[nodiscard]] bool CopyInPlace();
  // For a target written directly, open as fd_, with hold_: the bytes go
  // to an unnamed file instead, and from it at Commit.
  [[nodiscard]] bool OpenHeld();
  [[nodiscard]] bool DeliverHeld();
  // Gives the open temporary file the owner, group and mode of the file it
  // replaces, where the user may set them.
  void KeepOwnerAndMode(int fd) const;
  bool Fail(const char* what, int error);
  // A failure of the unnamed file: "cannot WHAT NAME in FOLDER: reason".
  bool FailHeld(const char* what, int error);
  void ForgetTemporary();

  std::string path_;
  std::string target_;  // path_ with its links followed
  std::string temporary_;
  int slot_ = -1;  // of the temporary file among the process's temporaries
  int fd_ = -1;
  Mode mode_;
  bool byName_ = false;        // written by a library (OpenForName)
  bool keep_ = false;          // of a file replaced: its owner, group and mode
  bool regularTarget_ = true;  // false for a target that is no regular file
  bool hold_ = false;          // a target written directly gets its bytes at Commit
  int heldFd_ = -1;            // the unnamed file holding them, while it does
  int directFd_ = -1;          // the target they then go to
  std::string heldIn_;         // the folder of the unnamed file
  uid_t owner_ = 0;
  gid_t group_ = 0;
  mode_t permissions_ = 0;
  std::string buffer_;
  std::string error_;
  std::uint64_t delivered_ = 0;
};

}  // namespace smr::io
