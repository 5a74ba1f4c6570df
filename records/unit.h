// Units: where the records of a statement go and come from. The console and
// the printer are devices: the first character of every record that starts a
// line is carriage control, sent as the bytes of the line end that precede
// the text ("0" CR LF LF, "1" CR LF FF BS SP CR, "+" CR, others CR LF), and a
// line left open by a backslash is continued by the next write. Disk files
// hold one record per line, each ending with CR LF, all characters data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/edit_list.h"
#include "records/fields.h"

namespace smr::records {

// The longest line a console answer or a disk record keeps: what lies beyond
// is read and dropped, so that a line costs bounded memory whatever its
// length (no record layout comes near it).
inline constexpr std::size_t kMaxLineBytes = std::size_t{64} * 1024;

enum class Failure : std::uint8_t {
  None,
  Open,    // the file cannot be opened or created
  Write,   // a write (or the flush that follows it) failed
  Read,    // a record cannot be read: a bad field where no error branch is taken
  End,     // a read met the end of the file where no end branch is taken
  Close,   // closing failed
  Rewind,  // positioning at the first record failed
};

// The outcome of a file operation: which unit and file failed and why.
struct Status {
  Failure failure = Failure::None;
  std::int32_t unit = 0;
  std::string fileName;
  std::string detail;  // the system's reason, when there is one

  bool ok() const { return failure == Failure::None; }
  // One line naming the kind of failure, the unit and the file, for example
  // "cannot write to unit 7, file 'STORE.SCR': No space left on device".
  std::string Describe() const;
  static Status Ok() { return {}; }
};

struct ReadResult {
  smr::ReadOutcome outcome = smr::ReadOutcome::Record;
  Status status;  // not ok: a system read error (the outcome is then Error)
};

// A unit that statements can read from: disk files and in-memory record files.
class InputUnit {
 public:
  virtual ~InputUnit() = default;
  // Reads the next record(s) by `list`; the error and end outcomes are the
  // caller's to take or to turn into a fatal status (see FatalRead).
  [[nodiscard]] virtual ReadResult Read(const EditList& list, std::span<const InItem> items) = 0;
  [[nodiscard]] ReadResult Read(const EditList& list, std::initializer_list<InItem> items) {
    return Read(list, std::span<const InItem>(items.begin(), items.size()));
  }
  // The status that names this unit when a read that has no error or end
  // branch fails.
  [[nodiscard]] virtual Status FatalRead(const ReadResult& result) const = 0;
};

// A unit that statements can write to.
class OutputUnit {
 public:
  virtual ~OutputUnit() = default;
  [[nodiscard]] virtual Status Write(const EditList& list, std::span<const OutItem> items) = 0;
  [[nodiscard]] Status Write(const EditList& list, std::initializer_list<OutItem> items) {
    return Write(list, std::span<const OutItem>(items.begin(), items.size()));
  }
  [[nodiscard]] Status Write(const EditList& list) {
    return Write(list, std::span<const OutItem>());
  }
};

// Byte sink of a device: a stream (the screen, a test buffer) or a file.
// Every statement's bytes are handed over at once and checked there.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  [[nodiscard]] virtual bool Put(std::string_view bytes) = 0;  // false: failed
  [[nodiscard]] virtual bool Close() = 0;
  virtual std::string Reason() const { return {}; }
};

// A device: the printer, and the output side of the console.
class Device : public OutputUnit {
 public:
  Device(std::int32_t unit, std::string name, ByteSink& sink)
      : unit_(unit), name_(std::move(name)), sink_(sink) {}
  [[nodiscard]] Status Write(const EditList& list, std::span<const OutItem> items) override;
  using OutputUnit::Write;
  // Whether the last write left its line open with a backslash.
  bool lineOpen() const { return lineOpen_; }
  // Sends the final CR LF and closes the sink.
  [[nodiscard]] Status Close();

 protected:
  [[nodiscard]] Status Send(std::string_view bytes);
  // Appends the bytes of one statement's records to `out`, updating the line state.
  void Render(const FormattedRecords& formatted, std::string& out);

  std::int32_t unit_;
  std::string name_;
  ByteSink& sink_;
  bool lineOpen_ = false;     // the last write stopped at a backslash
  bool afterRead_ = false;    // console only: the last operation was a read
  bool lineEndOwed_ = false;  // a finished record's line end has not been sent yet
  bool closed_ = false;
};

// The console, unit 0: a device for writing, the keyboard for reading.
// Reading first sends the line end owed by the last finished record, unless
// that record was left open by a backslash (a prompt answered on its own
// line); a record with blank control right after a read gets no prefix.
class Console : public Device {
 public:
  Console(std::istream& in, ByteSink& out) : Device(0, "console", out), in_(in) {}
  // Reads one line by `list`. End when standard input is closed or used up;
  // a line that cannot be held (memory) is a read failure of unit 0.
  [[nodiscard]] ReadResult Read(const EditList& list, std::span<const InItem> items);
  [[nodiscard]] ReadResult Read(const EditList& list, std::initializer_list<InItem> items) {
    return Read(list, std::span<const InItem>(items.begin(), items.size()));
  }
  // One line as typed (without its line end), for file names.
  [[nodiscard]] ReadResult ReadLine(std::string& line);
  // The free-form read of the model constants.
  [[nodiscard]] ReadResult ReadFreeForm(std::span<float> values);

 private:
  [[nodiscard]] Status BeforeRead();
  bool NextLine(std::string& line);
  Status ReadFailure() const;
  std::istream& in_;
  int readError_ = 0;  // errno of a failed line read during the current statement
};

// A disk file: a formatted sequential file opened by name.
class DiskFile : public OutputUnit, public InputUnit {
 public:
  enum class Mode : std::uint8_t {
    ReadOnly,  // must exist
    Create,    // created empty, replacing a file of that name; written and read back
  };
  DiskFile(std::int32_t unit, std::string name) : unit_(unit), name_(std::move(name)) {}
  ~DiskFile() override;
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  [[nodiscard]] Status Open(Mode mode);
  // A line that begins with the DOS end-of-file byte (0x1A) ends the input.
  void SetDosEndOfFile(bool on) { dosEndOfFile_ = on; }
  [[nodiscard]] Status Write(const EditList& list, std::span<const OutItem> items) override;
  using OutputUnit::Write;
  // Reads the next record(s) by `list`. A trailing CR of a line is not data;
  // a last line without a line end is still a line. A line that cannot be
  // read or held (memory) is a read failure naming the unit and the file.
  [[nodiscard]] ReadResult Read(const EditList& list, std::span<const InItem> items) override;
  using InputUnit::Read;
  [[nodiscard]] Status FatalRead(const ReadResult& result) const override;
  // Positions the file at its first record. The next write makes its record
  // the last of the file (sequential-file semantics).
  [[nodiscard]] Status Rewind();
  [[nodiscard]] Status Close();

  std::int32_t unit() const { return unit_; }
  const std::string& name() const { return name_; }
  bool isOpen() const { return file_ != nullptr; }

 private:
  Status Fail(Failure failure, int error) const;
  bool NextLine(std::string& line);
  std::int32_t unit_;
  std::string name_;
  std::FILE* file_ = nullptr;
  bool dosEndOfFile_ = false;
  bool sawDosEnd_ = false;
  bool reading_ = false;  // the last operation was a read (a write then truncates)
  int readError_ = 0;     // errno of a failed line read during the current statement
};

// A record file held in memory, for front ends that need the scratch records
// without files: the same write, rewind and read semantics as a DiskFile.
class MemoryFile : public OutputUnit, public InputUnit {
 public:
  MemoryFile(std::int32_t unit, std::string name) : unit_(unit), name_(std::move(name)) {}
  [[nodiscard]] Status Write(const EditList& list, std::span<const OutItem> items) override;
  using OutputUnit::Write;
  [[nodiscard]] ReadResult Read(const EditList& list, std::span<const InItem> items) override;
  using InputUnit::Read;
  [[nodiscard]] Status FatalRead(const ReadResult& result) const override;
  void Rewind() {
    position_ = 0;
    reading_ = true;
  }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::int32_t unit_;
  std::string name_;
  std::vector<std::string> lines_;
  std::size_t position_ = 0;
  bool reading_ = false;
};

// Byte sinks.
class StreamSink : public ByteSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  [[nodiscard]] bool Put(std::string_view bytes) override;
  [[nodiscard]] bool Close() override;

 private:
  std::ostream& out_;
};

// A file created empty (replacing an older one) that receives the bytes.
class FileSink : public ByteSink {
 public:
  explicit FileSink(std::string name) : name_(std::move(name)) {}
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  [[nodiscard]] bool Open();
  [[nodiscard]] bool Put(std::string_view bytes) override;
  [[nodiscard]] bool Close() override;
  std::string Reason() const override { return reason_; }

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
  std::string reason_;
};

}  // namespace smr::records
