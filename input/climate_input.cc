#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "input/blocks.h"
#include "input/byte_input.h"
#include "input/classic_input.h"
#include "input/climate_record_layout.h"
#include "input/csv_input.h"
#include "input/text.h"
#include "io/temporaries.h"
#include "smr/input.h"

namespace smr::input {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kDosEndOfFile = '\x1A';
// Columns past 163 are ignored; keeping a few more costs nothing.
constexpr std::size_t kClassicKeep = 4096;

std::string DisplayName(const std::string& name) { return name == "-" ? "<stdin>" : name; }

// What a header that was refused looked like: its separator and the first
// names, so that a file split on the wrong separator shows it.
std::string HeaderSeen(const std::vector<std::string>& names, char separator) {
  constexpr std::size_t kShown = 30;
  std::string seen = "separator " + SeparatorName(separator) + ", columns seen: ";
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
    if (i > 0) seen += ", ";
    std::string_view name = Trim(names[i]);
    if (name.size() > 40) name = name.substr(0, 40);
    seen += name.empty() ? std::string("(empty)") : EscapeControls(name);
  }
  if (names.size() > kShown) seen += ", ... (" + std::to_string(names.size()) + " in all)";
  return seen;
}

// One classic line as the reader takes it.
struct ClassicLine {
  std::string_view kept;  // at most kClassicKeep bytes, a CR before the LF removed
  bool truncated = false;
};
ClassicLine Kept(std::string_view line) {
  ClassicLine kept{line.substr(0, kClassicKeep), line.size() > kClassicKeep};
  if (!kept.truncated && !kept.kept.empty() && kept.kept.back() == '\r') {
    kept.kept.remove_suffix(1);
  }
  return kept;
}

bool ParseClassic(std::string_view line, InputRecord& record, std::string& reason) {
  ClassicRecord classic;
  if (!ClassicLineToRecord(line, classic, reason)) return false;
  record.stationKey = classic.stationName;
  record.stationName = NameAsUtf8(TrimRight(classic.stationName), record.nameRecoded);
  record.facts = ClassicFacts(line, classic);
  bool recoded = false;
  record.year = ToStationYear(classic, record.facts, NameAsUtf8(record.stationKey, recoded));
  return true;
}

// A line far longer than the layout is worth a note.
bool LongLine(bool truncated, std::size_t size) {
  return truncated || size > 2 * kClimateRecordColumns;
}

// What a block of records holds, in input order, lines counted from 0 at
// the block's first line.
struct BlockItem {
  enum class Kind : std::uint8_t { Run, Bad, LongLine, Recoded, EndsFile };
  Kind kind = Kind::Run;
  RecordRun run;  // Run: without its source, lines from the block's first
  std::string reason;
  std::int64_t line = 0;      // Bad, LongLine, Recoded
  std::int64_t lastLine = 0;  // Bad
  bool truncated = false;     // LongLine
  std::size_t size = 0;
};

// A block's items as a helper parses them: consecutive records of one key
// become one run. Items are used again from block to block, their buffers
// with them.
class BlockItems final : public BlockSink {
 public:
  void Reset() {
    count_ = 0;
    toldRecoded_ = false;
  }
  std::size_t count() const { return count_; }
  BlockItem& operator[](std::size_t i) { return items_[i]; }

  void Record(InputRecord& record, std::int64_t line) override {
    if (record.nameRecoded && !toldRecoded_) {
      // Only a block's first: the file's warning names its first line.
      toldRecoded_ = true;
      Add(BlockItem::Kind::Recoded).line = line;
    }
    if (count_ == 0 || items_[count_ - 1].kind != BlockItem::Kind::Run ||
        items_[count_ - 1].run.stationKey != record.stationKey) {
      RecordRun& run = Add(BlockItem::Kind::Run).run;
      run.Clear();
      run.stationKey.swap(record.stationKey);
      run.stationName.swap(record.stationName);
    }
    items_[count_ - 1].run.Add(record, line);
  }
  void Bad(std::string_view reason, std::int64_t line, std::int64_t lastLine) override {
    BlockItem& item = Add(BlockItem::Kind::Bad);
    item.reason.assign(reason);
    item.line = line;
    item.lastLine = lastLine;
  }
  void Long(std::int64_t line, bool truncated, std::size_t size) {
    BlockItem& item = Add(BlockItem::Kind::LongLine);
    item.line = line;
    item.truncated = truncated;
    item.size = size;
  }
  void EndsFile() { Add(BlockItem::Kind::EndsFile); }

 private:
  BlockItem& Add(BlockItem::Kind kind) {
    if (count_ == items_.size()) items_.emplace_back();
    BlockItem& item = items_[count_++];
    item.kind = kind;
    return item;
  }
  std::vector<BlockItem> items_;
  std::size_t count_ = 0;
  bool toldRecoded_ = false;
};

// The classic lines of a block; the number of lines read. A DOS end-of-file
// mark ends the block, and its file, there.
std::int64_t ParseClassicBlock(std::string_view rest, BlockItems& items) {
  std::int64_t line = 0;
  InputRecord scratch;
  std::string reason;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    const std::string_view whole = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    const ClassicLine kept = Kept(whole);
    if (!kept.kept.empty() && kept.kept[0] == kDosEndOfFile) {
      items.EndsFile();
      return line;
    }
    if (LongLine(kept.truncated, kept.kept.size())) {
      items.Long(line, kept.truncated, kept.kept.size());
    }
    if (ParseClassic(kept.kept, scratch, reason)) {
      items.Record(scratch, line);
    } else {
      items.Bad(reason, line, line);
    }
    ++line;
  }
  return line;
}

// Read ahead: blocks of whole records, at most AheadBlocks(helpers) of them
// read and not yet taken. A helper parses a block in a fraction of the time
// the workers take to simulate it, so a few keep up with every core, and
// the memory read ahead stays the same for any larger thread count. Three
// blocks a helper, so that a helper held up by the scheduler on a busy
// machine does not hold up the reading.
constexpr int kMaxHelpers = 8;
constexpr std::size_t AheadBlocks(int helpers) { return 3 * static_cast<std::size_t>(helpers) + 2; }
// The bound the README states.
static_assert(AheadBlocks(kMaxHelpers) * ClimateInput::kBlockBytes == std::size_t{1664} * 1024);

struct AheadBlock {
  std::string bytes;
  BlockItems items;
  std::int64_t lines = 0;
  bool parsed = false;  // guarded by the reader's mutex
  // What parsing it threw (memory ran out), for the consumer to throw.
  std::exception_ptr failure;
};

// Parses a block on a helper thread; the number of lines it holds.
using BlockParse = std::function<std::int64_t(std::string_view bytes, BlockItems& items)>;

// Blocks read ahead, parsed by helper threads, taken in order by the
// consumer. A file that never keeps a read waiting (a regular file, bytes in
// memory) is read by a thread of its own, so that the consumer only takes
// what is parsed; a pipe or terminal is read by the consumer, which then
// never waits for more input while parsed records are pending and can
// leave the input at any point.
class ParseAheadReader {
 public:
  // Blocks of about `size` bytes end where `cut` says.
  ParseAheadReader(ByteInput& bytes, int threads, bool readerThread, std::size_t size,
                   ByteInput::BlockCut cut, BlockParse parse)
      : bytes_(bytes),
        size_(size),
        cut_(std::move(cut)),
        parse_(std::move(parse)),
        maxBlocks_(AheadBlocks(std::min(threads, kMaxHelpers))) {
    const smr::io::CleanupSignalsHeld held;  // the signals stay the caller's to handle
    try {
      for (int t = 0; t < std::min(threads, kMaxHelpers); ++t) {
        helpers_.emplace_back([this] { Help(); });
      }
      if (readerThread) reader_ = std::thread([this] { ReadAll(); });
    } catch (const std::system_error&) {
      if (helpers_.empty()) throw;  // otherwise going on with fewer
    }
  }
  ~ParseAheadReader() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    space_.notify_all();
    if (reader_.joinable()) reader_.join();
    for (std::thread& t : helpers_) t.join();
  }
  ParseAheadReader(const ParseAheadReader&) = delete;
  ParseAheadReader& operator=(const ParseAheadReader&) = delete;

  // The next block, parsed, or null when the blocks are over. The block
  // before it goes back to be read into again.
  AheadBlock* Next() {
    if (front_ != nullptr) {
      const std::lock_guard<std::mutex> lock(mutex_);
      spare_.push_back(std::move(front_));
    }
    if (!reader_.joinable()) Fill();
    bool wake = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [&] { return blocks_.empty() ? ended_ : blocks_.front()->parsed; });
      if (blocks_.empty()) {
        if (readFailure_) std::rethrow_exception(std::exchange(readFailure_, nullptr));
        return nullptr;
      }
      front_ = std::move(blocks_.front());
      blocks_.pop_front();
      ++popped_;
      wake = readerWaits_ && blocks_.size() == LowWater();
    }
    if (wake) space_.notify_one();
    if (front_->failure) std::rethrow_exception(std::exchange(front_->failure, nullptr));
    return front_.get();
  }

 private:
  // Reads one block into a spare one, or a new one; false when the blocks
  // are over.
  bool ReadOne() {
    std::unique_ptr<AheadBlock> block;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!spare_.empty()) {
        block = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (block == nullptr) block = std::make_unique<AheadBlock>();
    block->parsed = false;
    const bool read = bytes_.ReadBlock(block->bytes, size_, kLimit, cut_);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (read) {
        blocks_.push_back(std::move(block));
      } else {
        spare_.push_back(std::move(block));
        ended_ = true;
      }
    }
    if (read) {
      work_.notify_one();
    } else {
      ready_.notify_all();
    }
    return read;
  }

  // The consumer reads blocks until enough are ahead.
  void Fill() {
    while (true) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (ended_ || blocks_.size() >= maxBlocks_) return;
        // What is read already is not held back for a pipe's next records.
        if (!blocks_.empty() && bytes_.WouldWait(cut_)) return;
      }
      if (!ReadOne()) return;
    }
  }

  // The reader thread reads blocks whenever fewer than enough are ahead.
  void ReadAll() {
    try {
      while (true) {
        {
          std::unique_lock<std::mutex> lock(mutex_);
          if (blocks_.size() >= maxBlocks_) {
            // Woken once half the blocks are taken, not for every block: a
            // wake-up costs the consumer about as much as a block's runs.
            readerWaits_ = true;
            space_.wait(lock, [&] { return stop_ || blocks_.size() <= LowWater(); });
            readerWaits_ = false;
          }
          if (stop_) return;
        }
        if (!ReadOne()) return;
      }
    } catch (...) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        readFailure_ = std::current_exception();
        ended_ = true;
      }
      ready_.notify_all();
    }
  }

  void Help() {
    while (true) {
      AheadBlock* block = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return stop_ || next_ < popped_ + blocks_.size(); });
        if (stop_) return;
        block = blocks_[next_ - popped_].get();
        ++next_;
      }
      block->items.Reset();
      try {
        block->lines = parse_(block->bytes, block->items);
      } catch (...) {
        block->failure = std::current_exception();
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        block->parsed = true;
      }
      ready_.notify_all();
    }
  }

  ByteInput& bytes_;
  // No record end within this many bytes: the blocks are over, the rest of
  // the file is read one record at a time.
  static constexpr std::size_t kLimit = 1 << 22;
  const std::size_t size_;
  const ByteInput::BlockCut cut_;
  const BlockParse parse_;
  const std::size_t maxBlocks_;
  std::unique_ptr<AheadBlock> front_;  // the consumer's
  std::mutex mutex_;
  std::condition_variable work_;   // a block to parse, or stop
  std::condition_variable ready_;  // a block parsed, or the blocks are over
  std::condition_variable space_;  // a block taken, or stop
  std::size_t LowWater() const { return maxBlocks_ / 2; }
  // Guarded by mutex_:
  bool ended_ = false;
  bool readerWaits_ = false;
  std::exception_ptr readFailure_;                  // what the reader thread threw
  std::vector<std::unique_ptr<AheadBlock>> spare_;  // taken, to be read into again
  std::deque<std::unique_ptr<AheadBlock>> blocks_;
  std::size_t next_ = 0;    // the next block to parse, counted from the first
  std::size_t popped_ = 0;  // blocks taken off blocks_
  bool stop_ = false;
  std::vector<std::thread> helpers_;
  std::thread reader_;
};

}  // namespace

InputFormat DetectFormat(std::string_view firstLine) {
  if (firstLine.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    firstLine.remove_prefix(kByteOrderMark.size());
  }
  return PlausibleHeaderSeparator(firstLine) || HeaderShaped(firstLine) ? InputFormat::Csv
                                                                        : InputFormat::Classic;
}

std::unique_ptr<ByteInput> OpenInput(const std::string& name, std::string& error) {
  if (name == "-") return std::make_unique<ByteInput>(STDIN_FILENO, false);
  return ByteInput::OpenFile(name, error);
}

struct ClimateInput::Open {
  std::string name;  // as messages show it
  std::unique_ptr<ByteInput> bytes;
  InputFormat format = InputFormat::Classic;
  CsvDialect dialect;
  std::optional<CsvReader> csv;
  CsvSchema schema;
  CsvRow row;
  std::string line;
  std::int64_t lineNumber = 0;  // classic: the line last read
  bool toldLongLine = false;
  bool toldRecoded = false;
  std::unique_ptr<ParseAheadReader> ahead;  // on several threads
  AheadBlock* block = nullptr;              // the block being taken
  std::size_t item = 0;                     // its next item
  bool aheadOver = false;                   // the rest of the file is read one record at a time

  // "FILE:LINE: ", as messages start.
  std::string Where(std::int64_t line) const { return name + ":" + std::to_string(line) + ": "; }

  // "FILE:LINE: reason"; for a record of several lines, so that a skip that
  // takes many is seen, "FILE:FIRST-LAST: reason (N lines skipped as one
  // record)".
  std::string BadRecord(std::int64_t line, std::int64_t lastLine, std::string_view reason) const {
    if (lastLine <= line) return Where(line).append(reason);
    return name + ":" + std::to_string(line) + "-" + std::to_string(lastLine) + ": " +
           std::string(reason) + " (" + std::to_string(lastLine - line + 1) +
           " lines skipped as one record)";
  }

  // A note on the first station name that is not UTF-8, read as
  // Windows-1252 so that every output is UTF-8.
  void CheckRecoded(std::int64_t line, std::string& warning) {
    if (toldRecoded) return;
    toldRecoded = true;
    warning = Where(line) +
              "warning: a station name that is not UTF-8, read as Windows-1252 (as are the "
              "file's other such names); save the file as UTF-8 to be sure of them";
  }

  // A note on a line far longer than the layout: most likely line ends the
  // reader does not know (CR alone), which make the whole file one record.
  void CheckLength(std::int64_t line, bool truncated, std::size_t size, std::string& warning) {
    if (toldLongLine || !LongLine(truncated, size)) return;
    toldLongLine = true;
    warning = Where(line) + "warning: a line of " +
              (truncated ? "more than " + std::to_string(kClassicKeep) : std::to_string(size)) +
              " columns, where a record has " + std::to_string(kClimateRecordColumns) +
              " (line ends of CR alone?); the columns after that are ignored";
  }
};

ClimateInput::ClimateInput(std::vector<std::string> names, InputFormat format, InputOpener opener,
                           std::optional<char> separator)
    : names_(std::move(names)), format_(format), opener_(std::move(opener)), separator_(separator) {
  if (names_.empty()) names_.push_back("-");
}

ClimateInput::ClimateInput(std::vector<std::string> names, InputFormat format,
                           std::optional<char> separator)
    : ClimateInput(std::move(names), format, OpenInput, separator) {}

ClimateInput::~ClimateInput() = default;

bool ClimateInput::OpenNext(InputEvent& event) {
  const std::string& name = names_[next_++];
  auto open = std::make_unique<Open>();
  open->name = DisplayName(name);
  std::string error;
  open->bytes = opener_(name, error);
  if (open->bytes == nullptr) {
    event = {ReadOutcome::EndOfInput, "cannot open " + open->name + ": " + error,
             InputFailure::File};
    return false;
  }
  std::string_view first = open->bytes->PeekLine();
  open->format = format_ == InputFormat::Auto ? DetectFormat(first) : format_;
  if (first.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    open->bytes->Skip(kByteOrderMark.size());
    first = open->bytes->PeekLine();
  }
  if (open->format == InputFormat::Csv) {
    open->dialect = DialectOf(separator_ ? *separator_ : GuessSeparator(first));
    open->csv.emplace(*open->bytes, open->dialect.separator);
    std::string reason;
    switch (open->csv->Next(open->row, reason)) {
      case ReadOutcome::EndOfInput:
        break;  // an empty file holds no record
      case ReadOutcome::BadRecord:
        event = {ReadOutcome::EndOfInput, open->Where(1) + "unreadable header: " + reason,
                 InputFailure::Header};
        return false;
      case ReadOutcome::Record:
        if (!ParseCsvHeader(open->row.fields, open->schema, error)) {
          // A header found by its shape alone names no station: one message
          // says what it was taken for and what it lacks, instead of a bad
          // record for every line read in the classic layout.
          const bool shapeOnly = format_ == InputFormat::Auto && !PlausibleHeaderSeparator(first);
          event = {ReadOutcome::EndOfInput,
                   open->Where(open->row.line) +
                       (shapeOnly ? "the first line looks like a CSV header without the "
                                    "required columns (station, year, latitude, t01 to t12, "
                                    "p01 to p12); "
                                  : "") +
                       error + " (" + HeaderSeen(open->row.fields, open->dialect.separator) + ")",
                   InputFailure::Header};
          return false;
        }
        break;
    }
  }
  open_ = std::move(open);
  return true;
}

bool ClimateInput::AheadPossible() const {
  return open_ != nullptr && parseThreads_ > 1 && !open_->aheadOver;
}

std::optional<InputEvent> ClimateInput::NextAhead(RecordRun& run) {
  Open& in = *open_;
  if (in.ahead == nullptr) {
    ByteInput::BlockCut cut;
    BlockParse parse;
    if (in.format == InputFormat::Csv) {
      // The header is read: blocks start at the reader's next line.
      in.lineNumber = in.csv->line() - 1;
      const char separator = in.dialect.separator;
      cut = [separator](std::string_view unread, std::size_t size, bool atEnd) {
        return CsvBlockEnd(unread, size, separator, atEnd);
      };
      parse = [&in](std::string_view block, BlockItems& items) {
        return ParseCsvBlock(block, in.schema, in.dialect, items);
      };
    } else {
      parse = ParseClassicBlock;
    }
    try {
      in.ahead =
          std::make_unique<ParseAheadReader>(*in.bytes, parseThreads_, in.bytes->NeverWaits(),
                                             blockBytes_, std::move(cut), std::move(parse));
    } catch (const std::system_error&) {
      in.aheadOver = true;  // no thread to spare: one record at a time
      return std::nullopt;
    }
  }
  while (true) {
    if (in.block == nullptr || in.item == in.block->items.count()) {
      if (in.block != nullptr) in.lineNumber += in.block->lines;
      in.block = in.ahead->Next();
      in.item = 0;
      if (in.block == nullptr) {
        // Records read ahead come before a read error, which the rest read
        // one at a time then meets.
        in.ahead.reset();
        in.aheadOver = true;
        if (in.format == InputFormat::Csv) {
          in.csv.emplace(*in.bytes, in.dialect.separator, in.lineNumber + 1);
        }
        return std::nullopt;
      }
      continue;
    }
    BlockItem& item = (*in.block).items[in.item++];
    const std::int64_t line = in.lineNumber + item.line + 1;
    switch (item.kind) {
      case BlockItem::Kind::Run: {
        run.stationKey.swap(item.run.stationKey);
        run.stationName.swap(item.run.stationName);
        run.years.swap(item.run.years);
        run.facts.swap(item.run.facts);
        run.lines.swap(item.run.lines);
        for (std::int64_t& l : run.lines) l += in.lineNumber + 1;
        if (run.source != in.name) run.source = in.name;
        return InputEvent{ReadOutcome::Record, {}};
      }
      case BlockItem::Kind::Bad:
        return InputEvent{ReadOutcome::BadRecord,
                          in.BadRecord(line, in.lineNumber + item.lastLine + 1, item.reason)};
      case BlockItem::Kind::LongLine:
        in.CheckLength(line, item.truncated, item.size, warning_);
        continue;
      case BlockItem::Kind::Recoded:
        in.CheckRecoded(line, warning_);
        continue;
      case BlockItem::Kind::EndsFile:
        open_.reset();  // a read error past the mark does not count
        return std::nullopt;
    }
  }
}

std::optional<InputEvent> ClimateInput::ReadOne(InputRecord& record, std::string& warning) {
  Open& in = *open_;
  std::string reason;
  std::int64_t line = 0;
  std::int64_t lastLine = 0;
  bool ended = false;
  bool good = false;
  if (in.format == InputFormat::Csv) {
    switch (in.csv->Next(in.row, reason)) {
      case ReadOutcome::EndOfInput:
        ended = true;
        break;
      case ReadOutcome::BadRecord:
        line = in.row.line;
        lastLine = in.row.lastLine;
        break;
      case ReadOutcome::Record:
        line = in.row.line;
        lastLine = in.row.lastLine;
        good = CsvRowToRecord(in.row, in.schema, in.dialect, record, reason);
        break;
    }
  } else {
    bool truncated = false;
    if (!in.bytes->ReadLine(in.line, kClassicKeep, truncated) ||
        (!in.line.empty() && in.line[0] == kDosEndOfFile)) {
      ended = true;
    } else {
      line = lastLine = ++in.lineNumber;
      in.CheckLength(line, truncated, in.line.size(), warning);
      if (ParseClassic(in.line, record, reason)) good = true;
    }
  }
  if (ended || in.bytes->failed()) {
    if (in.bytes->failed()) {
      InputEvent event{ReadOutcome::EndOfInput, "cannot read " + in.name + ": " + in.bytes->error(),
                       InputFailure::File};
      finished_ = true;
      open_.reset();
      return event;
    }
    open_.reset();
    return std::nullopt;
  }
  if (good) {
    if (record.nameRecoded) in.CheckRecoded(line, warning);
    if (record.source != in.name) record.source = in.name;
    record.line = line;
    return InputEvent{ReadOutcome::Record, {}};
  }
  return InputEvent{ReadOutcome::BadRecord, in.BadRecord(line, lastLine, reason)};
}

InputEvent ClimateInput::NextRun(RecordRun& run) {
  run.Clear();
  InputEvent first;
  if (pending_) {
    first = std::move(*pending_);
    pending_.reset();
    warning_ = std::move(pendingWarning_);
  } else {
    while (true) {
      if (finished_) return {ReadOutcome::EndOfInput, {}};
      if (open_ == nullptr) {
        if (next_ == names_.size()) {
          finished_ = true;
          return {ReadOutcome::EndOfInput, {}};
        }
        if (!OpenNext(first)) {
          finished_ = true;
          return first;
        }
      }
      if (AheadPossible()) {
        if (std::optional<InputEvent> event = NextAhead(run)) return *event;
        continue;
      }
      if (std::optional<InputEvent> event = ReadOne(pendingRecord_, warning_)) {
        first = std::move(*event);
        break;
      }
    }
  }
  if (first.outcome != ReadOutcome::Record) return first;
  // As long as the last run: the caller keeps a run's vectors, so that runs
  // of one length do not grow theirs record by record.
  run.Reserve(lastRunSize_);
  run.stationKey.swap(pendingRecord_.stationKey);
  run.stationName.swap(pendingRecord_.stationName);
  if (run.source != pendingRecord_.source) run.source = pendingRecord_.source;
  run.Add(pendingRecord_, pendingRecord_.line);
  // The run goes on while the same station's records follow with nothing
  // to tell between them.
  while (open_ != nullptr && !AheadPossible()) {
    std::string warning;
    std::optional<InputEvent> event = ReadOne(pendingRecord_, warning);
    if (!event) break;  // the file ended; the next call opens the next one
    if (event->outcome == ReadOutcome::Record && warning.empty() &&
        pendingRecord_.stationKey == run.stationKey) {
      run.Add(pendingRecord_, pendingRecord_.line);
      continue;
    }
    pending_ = std::move(*event);
    pendingWarning_ = std::move(warning);
    break;
  }
  lastRunSize_ = run.size();
  return {ReadOutcome::Record, {}};
}

InputEvent ClimateInput::Next(InputRecord& record) {
  if (runTaken_ == run_.size()) {
    const InputEvent event = NextRun(run_);
    runTaken_ = 0;
    if (event.outcome != ReadOutcome::Record) return event;
  }
  record.stationKey = run_.stationKey;
  record.stationName = run_.stationName;
  record.year = std::move(run_.years[runTaken_]);
  record.facts = std::move(run_.facts[runTaken_]);
  record.source = run_.source;
  record.line = run_.lines[runTaken_];
  ++runTaken_;
  return {ReadOutcome::Record, {}};
}

}  // namespace smr::input
