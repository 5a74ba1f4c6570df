// Where the rows of an output go. A named file is written under a temporary
// name in the same folder and renamed over its own name only when the run
// has succeeded, so that a failed run never leaves a half-written file in
// place of an older one. "-" is standard output, written directly.
#pragma once

#include <string>
#include <string_view>

namespace batch {

// A destination of output bytes, written in order.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // False when the bytes could not be written; error() then says why.
  [[nodiscard]] virtual bool Write(std::string_view bytes) = 0;
  virtual const std::string& error() const = 0;
};

class OutputFile : public OutputStream {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile() override;  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file (nothing for standard output).
  [[nodiscard]] bool Open();
  [[nodiscard]] bool Write(std::string_view bytes) override;
  // Flushes and closes the file; every write is checked by now.
  [[nodiscard]] bool Finish();
  // Renames the finished file to its name.
  [[nodiscard]] bool Commit();
  // Removes the temporary file; the file of that name is left as it was.
  void Discard();

  const std::string& path() const { return path_; }
  // "cannot write PATH: reason" style, after a failure.
  const std::string& error() const override { return error_; }

 private:
  [[nodiscard]] bool Flush();
  bool Fail(const char* what, int error);

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  bool toStandardOutput_;
  std::string buffer_;
  std::string error_;
};

}  // namespace batch
