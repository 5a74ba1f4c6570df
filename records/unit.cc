/*
 * Moves records between edit lists and three kinds of unit: devices, disk files and in-memory
 * lines. Writes go through FormatRecords and edit-list reads through ParseRecords, which pulls its
 * lines from a small adapter around the unit's own storage. Devices turn the first character of a
 * record into control bytes and remember between calls how the last line was left, while files
 * keep the record whole. A line source can only answer true or false, so real read errors are held
 * in readError_ and checked after parsing. In a file, a write that follows a read discards
 * everything after the read position.
 */
#include "records/unit.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace smr::records {
namespace {

// Disk files are opened in binary mode, so these two bytes reach the file untranslated.
constexpr std::string_view kLineEnd = "\r\n";

// The bytes that a carriage-control character sends before its record.
std::string_view ControlPrefix(char control) {
  // The prefix goes out before the text, so a line on a device is ended by the record that follows
  // it, not by its own. '0' has a second line feed and so leaves one blank line; any character not
  // listed acts like a blank.
  switch (control) {
    case '0':
      return "\r\n\n";
    case '1':
      return "\r\n\f\b \r";
    case '+':
      return "\r";
    default:
      return kLineEnd;
  }
}

// Zero gives an empty string, so Describe leaves out the colon and reason instead of printing
// strerror's text for "no error".
std::string SystemReason(int error) { return error != 0 ? std::strerror(error) : std::string(); }

// A failure already held in the result wins over the outcome. Otherwise a bad record and the end
// of input, which a caller may handle itself, both become failures here.
Status FatalReadStatus(const ReadResult& result, std::int32_t unit, const std::string& name) {
  if (!result.status.ok()) return result.status;
  switch (result.outcome) {
    case smr::ReadOutcome::Record:
      return Status::Ok();
    case smr::ReadOutcome::BadRecord:
      return Status{Failure::Read, unit, name, {}};
    case smr::ReadOutcome::EndOfInput:
      return Status{Failure::End, unit, name, {}};
  }
  return Status{Failure::Read, unit, name, {}};
}

// The lines of a record file, one record per line; a disk file ends every
// record, a backslash included.
std::string DiskBytes(const FormattedRecords& formatted) {
  std::string bytes;
  for (const std::string& record : formatted.records) bytes.append(record).append(kLineEnd);
  return bytes;
}

}  // namespace

// With a detail the text reads like "cannot open unit 7, file 'a.dat': not a regular file";
// without one it stops after the file name.
std::string Status::Describe() const {
  const std::string where = "unit " + std::to_string(unit) + ", file '" + fileName + "'";
  std::string text;
  switch (failure) {
    case Failure::None:
      text = "no failure on " + where;
      break;
    case Failure::Open:
      text = "cannot open " + where;
      break;
    case Failure::Write:
      text = "cannot write to " + where;
      break;
    case Failure::Read:
      text = "cannot read a record from " + where;
      break;
    case Failure::End:
      text = "end of file on " + where;
      break;
    case Failure::Close:
      text = "cannot close " + where;
      break;
    case Failure::Rewind:
      text = "cannot rewind " + where;
      break;
  }
  if (!detail.empty()) text.append(": ").append(detail);
  return text;
}

// ---------------------------------------------------------------- devices

Status Device::Write(const EditList& list, std::span<const OutItem> items) {
  if (closed_) return Status{Failure::Write, unit_, name_, "the unit is closed"};
  std::string bytes;
  // Render updates the line state before anything is sent, so the state moves on even when Send
  // fails.
  Render(FormatRecords(list, items), bytes);
  return Send(bytes);
}

Status Device::Close() {
  if (closed_) return Status::Ok();
  // Set before sending, so a second Close returns Ok and sends nothing, even if the first one
  // failed.
  closed_ = true;
  // The last record has no line end of its own. The sink is closed even if this send fails, and
  // the send failure is then the one reported.
  const Status sent = Send(kLineEnd);
  if (!sink_.Close() && sent.ok()) return Status{Failure::Close, unit_, name_, sink_.Reason()};
  return sent;
}

Status Device::Send(std::string_view bytes) {
  if (!sink_.Put(bytes)) return Status{Failure::Write, unit_, name_, sink_.Reason()};
  return Status::Ok();
}

// With no open line and no read before it, the records " AB" and "0CD" become "\r\nAB\r\n\nCD":
// each prefix replaces its control character.
void Device::Render(const FormattedRecords& formatted, std::string& out) {
  for (std::size_t i = 0; i < formatted.records.size(); ++i) {
    const std::string& record = formatted.records[i];
    if (i == 0 && lineOpen_) {
      // The open line goes on: no control character, all of the text is shown
      // (an empty record still brings its blank control character).
      out += record.empty() ? std::string_view(" ") : std::string_view(record);
      continue;
    }
    const char control = record.empty() ? ' ' : record[0];
    // After a console read the user's Enter has already ended the line.
    if (!(i == 0 && afterRead_ && control == ' ')) out += ControlPrefix(control);
    // Starts at index 1, because the control character has been turned into the prefix and must
    // not be shown.
    if (!record.empty()) out.append(record, 1);
  }
  lineOpen_ = formatted.leftOpen;
  // The text just rendered has no line end yet. Unless it was left open as a prompt, BeforeRead
  // must send one before the user types.
  lineEndOwed_ = !formatted.leftOpen;
  afterRead_ = false;
}

// Puts the answer on a fresh line after a finished record, but on the same line after an open
// prompt. The flags change even if the send fails, and a second read in a row sends nothing more.
Status Console::BeforeRead() {
  Status status = Status::Ok();
  if (lineEndOwed_ && !closed_) status = Send(kLineEnd);
  lineEndOwed_ = false;
  lineOpen_ = false;
  afterRead_ = true;
  return status;
}

bool Console::NextLine(std::string& line) {
  line.clear();
  // Reading from the buffer bypasses the stream's state flags, so the eofbit set below does not
  // keep a later call from trying again.
  std::streambuf& keys = *in_.rdbuf();
  using Traits = std::streambuf::traits_type;
  // Separates an empty line from the end of input: "ab" without a newline is still a line, and
  // only a call that gets no character at all reports the end.
  bool any = false;
  try {
    // An answer is held up to kMaxLineBytes; the rest of its line is dropped.
    for (int c = keys.sbumpc(); c != Traits::eof(); c = keys.sbumpc()) {
      any = true;
      if (c == '\n') break;
      if (line.size() < kMaxLineBytes) line.push_back(Traits::to_char_type(c));
    }
  } catch (const std::bad_alloc&) {
    // Returning false alone would look like the end of input, so the callers test readError_ to
    // tell the two apart.
    readError_ = ENOMEM;
    return false;
  }
  if (!any) {
    in_.setstate(std::ios::eofbit);
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

ReadResult Console::Read(const EditList& list, std::span<const InItem> items) {
  const Status before = BeforeRead();
  if (!before.ok()) return {smr::ReadOutcome::BadRecord, before};
  class Keyboard : public LineSource {
   public:
    explicit Keyboard(Console& console) : console_(console) {}
    bool NextLine(std::string& line) override { return console_.NextLine(line); }

   private:
    Console& console_;
  };
  Keyboard keyboard(*this);
  readError_ = 0;
  const smr::ReadOutcome outcome = ParseRecords(list, keyboard, items);
  // Checked before the outcome is used: ParseRecords sees a failed line as the end of input, and
  // after a slash it would fill the fields with blanks and report a good record.
  if (readError_ != 0) return {smr::ReadOutcome::BadRecord, ReadFailure()};
  return {outcome, Status::Ok()};
}

Status Console::ReadFailure() const {
  return Status{Failure::Read, unit_, name_, SystemReason(readError_)};
}

ReadResult Console::ReadLine(std::string& line) {
  const Status before = BeforeRead();
  if (!before.ok()) return {smr::ReadOutcome::BadRecord, before};
  readError_ = 0;
  if (!NextLine(line)) {
    if (readError_ != 0) return {smr::ReadOutcome::BadRecord, ReadFailure()};
    return {smr::ReadOutcome::EndOfInput, Status::Ok()};
  }
  return {smr::ReadOutcome::Record, Status::Ok()};
}

// Needs at least as many numbers as values has elements. A line that does not parse gives
// BadRecord with an Ok status, since the device itself did not fail.
ReadResult Console::ReadFreeForm(std::span<float> values) {
  std::string line;
  const ReadResult read = ReadLine(line);
  if (read.outcome != smr::ReadOutcome::Record) return read;
  return {ParseFreeFormReals(line, values) ? smr::ReadOutcome::Record : smr::ReadOutcome::BadRecord,
          Status::Ok()};
}

// ---------------------------------------------------------------- disk files

DiskFile::~DiskFile() {
  // Covers a unit that was never closed; the result of fclose is lost here, so only Close can
  // report a late write error.
  if (file_ != nullptr) std::fclose(file_);
}

Status DiskFile::Fail(Failure failure, int error) const {
  return Status{failure, unit_, name_, SystemReason(error)};
}

Status DiskFile::Open(Mode mode) {
  if (file_ != nullptr) return Status{Failure::Open, unit_, name_, "the unit is already open"};
  // Cleared so that a failure which sets no errno gives an empty reason, not one left over from an
  // earlier call.
  errno = 0;
  // Any mode but ReadOnly creates the file or empties an existing one.
  std::FILE* file = std::fopen(name_.c_str(), mode == Mode::ReadOnly ? "rb" : "w+b");
  if (file == nullptr) return Fail(Failure::Open, errno);
  if (mode == Mode::ReadOnly) {
    // fopen succeeds on a folder; the failure must show here, not at the first read.
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0) {
      // Saved first, because fclose may overwrite errno.
      const int error = errno;
      std::fclose(file);
      return Fail(Failure::Open, error);
    }
    if (!S_ISREG(info.st_mode)) {
      std::fclose(file);
      if (S_ISDIR(info.st_mode)) return Fail(Failure::Open, EISDIR);
      return Status{Failure::Open, unit_, name_, "not a regular file"};
    }
  }
  // Assigned only after all checks, so a failed Open leaves the unit closed and it can be tried
  // again.
  file_ = file;
  reading_ = false;
  sawDosEnd_ = false;
  return Status::Ok();
}

Status DiskFile::Write(const EditList& list, std::span<const OutItem> items) {
  if (file_ == nullptr) return Status{Failure::Write, unit_, name_, "the unit is not open"};
  if (reading_) {
    // A sequential write ends the file here; stdio also needs a positioning
    // call between reading and writing.
    errno = 0;
    // ftello gives the logical position, not counting what stdio has read ahead. After reading
    // "abc\r\n" from the start of a longer file it is 5, and the file is cut to 5 bytes. Rewind
    // also sets reading_, so a write after it starts from an empty file.
    const off_t at = ::ftello(file_);
    if (at < 0 || ::fseeko(file_, at, SEEK_SET) != 0 || ::ftruncate(::fileno(file_), at) != 0) {
      return Fail(Failure::Write, errno);
    }
    reading_ = false;
  }
  const std::string bytes = DiskBytes(FormatRecords(list, items));
  errno = 0;
  // Flushing on each write lets a full disk show up in this statement instead of at Close.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
      std::fflush(file_) != 0) {
    return Fail(Failure::Write, errno);
  }
  return Status::Ok();
}

bool DiskFile::NextLine(std::string& line) {
  // Once the end mark has been met, each further read reports the end until Rewind or Open clears
  // the flag.
  if (sawDosEnd_) return false;
  line.clear();
  bool any = false;
  int c = EOF;
  try {
    // Held up to kMaxLineBytes, the rest of the line read and dropped: no
    // record reaches that far, and a huge line must not cost its size.
    while ((c = getc_unlocked(file_)) != EOF) {
      any = true;
      if (c == '\n') break;
      if (line.size() < kMaxLineBytes) line.push_back(static_cast<char>(c));
    }
  } catch (const std::bad_alloc&) {
    readError_ = ENOMEM;
    return false;
  }
  if (c == EOF && std::ferror(file_)) {
    // The fallback to EIO keeps readError_ nonzero, which is how Read recognizes an error. Any
    // part of a line already read is given up.
    readError_ = errno != 0 ? errno : EIO;
    return false;
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The mark counts only as the first character of a line; the rest of that line is dropped with
  // it.
  if (dosEndOfFile_ && !line.empty() && line[0] == '\x1a') {
    sawDosEnd_ = true;
    return false;
  }
  return true;
}

ReadResult DiskFile::Read(const EditList& list, std::span<const InItem> items) {
  if (file_ == nullptr) {
    return {smr::ReadOutcome::BadRecord,
            Status{Failure::Read, unit_, name_, "the unit is not open"}};
  }
  // Set even if the read then fails, so that the next Write repositions and cuts the file first.
  reading_ = true;
  readError_ = 0;
  class Lines : public LineSource {
   public:
    explicit Lines(DiskFile& file) : file_(file) {}
    bool NextLine(std::string& line) override { return file_.NextLine(line); }

   private:
    DiskFile& file_;
  };
  Lines lines(*this);
  const smr::ReadOutcome outcome = ParseRecords(list, lines, items);
  if (readError_ != 0) return {smr::ReadOutcome::BadRecord, Fail(Failure::Read, readError_)};
  return {outcome, Status::Ok()};
}

Status DiskFile::FatalRead(const ReadResult& result) const {
  return FatalReadStatus(result, unit_, name_);
}

Status DiskFile::Rewind() {
  if (file_ == nullptr) return Status{Failure::Rewind, unit_, name_, "the unit is not open"};
  errno = 0;
  // fseeko also clears stdio's end-of-file indicator, so lines can be read again after the end was
  // reached.
  if (::fseeko(file_, 0, SEEK_SET) != 0) return Fail(Failure::Rewind, errno);
  reading_ = true;
  sawDosEnd_ = false;
  return Status::Ok();
}

Status DiskFile::Close() {
  if (file_ == nullptr) return Status::Ok();
  errno = 0;
  const int result = std::fclose(file_);
  // The stream is gone after fclose even when it fails, so the pointer is cleared before the
  // result is looked at; the destructor would otherwise close it twice.
  file_ = nullptr;
  if (result != 0) return Fail(Failure::Close, errno);
  return Status::Ok();
}

// ---------------------------------------------------------------- memory files

Status MemoryFile::Write(const EditList& list, std::span<const OutItem> items) {
  if (reading_) {
    // position_ is the index of the next line to read. With three lines and one read, it is 1, so
    // only the first line stays ahead of the new records.
    lines_.resize(position_);
    reading_ = false;
  }
  FormattedRecords formatted = FormatRecords(list, items);
  for (std::string& record : formatted.records) lines_.push_back(std::move(record));
  // Leaves the position behind the last line, so a read directly after a write finds the end.
  position_ = lines_.size();
  return Status::Ok();
}

ReadResult MemoryFile::Read(const EditList& list, std::span<const InItem> items) {
  reading_ = true;
  class Lines : public LineSource {
   public:
    explicit Lines(MemoryFile& file) : file_(file) {}
    bool NextLine(std::string& line) override {
      if (file_.position_ >= file_.lines_.size()) return false;
      line = file_.lines_[file_.position_++];
      return true;
    }

   private:
    MemoryFile& file_;
  };
  Lines lines(*this);
  return {ParseRecords(list, lines, items), Status::Ok()};
}

Status MemoryFile::FatalRead(const ReadResult& result) const {
  return FatalReadStatus(result, unit_, name_);
}

// ---------------------------------------------------------------- sinks

bool StreamSink::Put(std::string_view bytes) {
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out_.flush();  // prompts must show before the program waits for an answer
  // A stream's failure state persists, so after one failed write later calls fail too until the
  // stream is cleared.
  return static_cast<bool>(out_);
}

bool StreamSink::Close() {
  // Only flushes; the stream itself stays open for its other users.
  out_.flush();
  return static_cast<bool>(out_);
}

FileSink::~FileSink() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FileSink::Open() {
  // Refusing a second Open keeps the current handle from being lost and the file from being
  // emptied again.
  if (file_ != nullptr) {
    reason_ = "already open";
    return false;
  }
  errno = 0;
  file_ = std::fopen(name_.c_str(), "wb");
  if (file_ == nullptr) {
    reason_ = SystemReason(errno);
    return false;
  }
  return true;
}

bool FileSink::Put(std::string_view bytes) {
  if (file_ == nullptr) {
    reason_ = "not open";
    return false;
  }
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
      std::fflush(file_) != 0) {
    reason_ = SystemReason(errno);
    return false;
  }
  return true;
}

bool FileSink::Close() {
  // Closing a sink that is not open counts as success, so Close may be repeated.
  if (file_ == nullptr) return true;
  errno = 0;
  const int result = std::fclose(file_);
  file_ = nullptr;
  if (result != 0) {
    reason_ = SystemReason(errno);
    return false;
  }
  return true;
}

}  // namespace smr::records
