#include "batch/input.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "batch/classic_input.h"
#include "batch/csv_input.h"
#include "batch/temporaries.h"
#include "batch/text.h"
#include "run/climate_record_layout.h"

namespace batch {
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
    seen += name.empty() ? std::string("(empty)") : std::string(name);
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

// A classic line parsed ahead of its turn.
struct ParsedLine {
  bool good = false;
  bool endsFile = false;  // a DOS end-of-file mark: this line and the rest are not read
  bool truncated = false;
  std::size_t size = 0;  // of the part kept
  InputRecord record;    // without source and line
  std::string reason;
};

bool ParseClassic(std::string_view line, InputRecord& record, std::string& reason) {
  if (!ClassicLineToStationYear(line, record.year, reason)) return false;
  record.stationKey = record.year.stationName;
  record.stationName.assign(TrimRight(record.year.stationName));
  record.facts = ClassicFacts(line, record.year);
  return true;
}

// Read ahead: blocks of about kAheadBlock bytes of classic lines, at most
// AheadBlocks(helpers) of them read and not yet taken. A helper parses a
// block in a fraction of the time the workers take to simulate it, so a few
// keep up with every core, and the memory read ahead stays the same for any
// larger thread count.
constexpr std::size_t kAheadBlock = 1 << 16;
constexpr int kMaxHelpers = 8;
constexpr std::size_t AheadBlocks(int helpers) { return static_cast<std::size_t>(helpers) + 2; }
// The bound the README states.
static_assert(AheadBlocks(kMaxHelpers) * kAheadBlock == std::size_t{640} * 1024);

// Blocks of classic lines read by the consumer, parsed by helper threads,
// taken in order by the consumer.
class ParseAheadReader {
 public:
  static constexpr std::size_t kLimit = 1 << 22;  // longer lines go the one-thread way

  ParseAheadReader(ByteInput& bytes, int threads)
      : bytes_(bytes), maxBlocks_(AheadBlocks(std::min(threads, kMaxHelpers))) {
    const CleanupSignalsHeld held;  // the signals stay the caller's to handle
    try {
      for (int t = 0; t < std::min(threads, kMaxHelpers); ++t) {
        helpers_.emplace_back([this] { Help(); });
      }
    } catch (const std::system_error&) {
      if (helpers_.empty()) throw;  // otherwise going on with fewer
    }
  }
  ~ParseAheadReader() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    parse_.notify_all();
    for (std::thread& t : helpers_) t.join();
  }
  ParseAheadReader(const ParseAheadReader&) = delete;
  ParseAheadReader& operator=(const ParseAheadReader&) = delete;

  // The next line, or null when the blocks are over: the input ended, or
  // its next line is longer than a block may be.
  ParsedLine* Next() {
    while (true) {
      if (front_ != nullptr && taken_ < front_->count) return &front_->lines[taken_++];
      if (front_ != nullptr) spare_.push_back(std::move(front_));
      Fill();
      std::unique_lock<std::mutex> lock(mutex_);
      if (blocks_.empty()) return nullptr;
      ready_.wait(lock, [&] { return blocks_.front()->parsed; });
      front_ = std::move(blocks_.front());
      blocks_.pop_front();
      ++popped_;
      taken_ = 0;
    }
  }

 private:
  // Blocks are used again, their buffers and lines with them, so that a
  // line costs no allocation here but the record's own.
  struct Block {
    std::string bytes;
    std::vector<ParsedLine> lines;  // the first `count` are this block's
    std::size_t count = 0;
    bool parsed = false;  // guarded by mutex_
  };

  // Reads blocks until enough are ahead.
  void Fill() {
    while (!ended_) {
      bool any = false;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (blocks_.size() >= maxBlocks_) return;
        any = !blocks_.empty();
      }
      // What is read already is not held back for a pipe's next lines.
      if (any && bytes_.WouldWait()) return;
      std::unique_ptr<Block> block;
      if (spare_.empty()) {
        block = std::make_unique<Block>();
      } else {
        block = std::move(spare_.back());
        spare_.pop_back();
        block->parsed = false;
      }
      if (!bytes_.ReadBlock(block->bytes, kAheadBlock, kLimit)) {
        spare_.push_back(std::move(block));
        ended_ = true;
        return;
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        blocks_.push_back(std::move(block));
      }
      parse_.notify_one();
    }
  }

  void Help() {
    while (true) {
      Block* block = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        parse_.wait(lock, [&] { return stop_ || next_ < popped_ + blocks_.size(); });
        if (stop_) return;
        block = blocks_[next_ - popped_].get();
        ++next_;
      }
      Parse(*block);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        block->parsed = true;
      }
      ready_.notify_all();
    }
  }

  static void Parse(Block& block) {
    std::string_view rest = block.bytes;
    block.count = 0;
    while (!rest.empty()) {
      const std::size_t lf = rest.find('\n');
      const std::string_view line = rest.substr(0, lf);
      rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
      const ClassicLine kept = Kept(line);
      if (block.count == block.lines.size()) block.lines.emplace_back();
      // Every field is set again; the record is written over whole when good.
      ParsedLine& parsed = block.lines[block.count++];
      parsed.endsFile = !kept.kept.empty() && kept.kept[0] == kDosEndOfFile;
      if (parsed.endsFile) return;
      parsed.truncated = kept.truncated;
      parsed.size = kept.kept.size();
      parsed.good = ParseClassic(kept.kept, parsed.record, parsed.reason);
    }
  }

  ByteInput& bytes_;
  const std::size_t maxBlocks_;
  bool ended_ = false;
  std::unique_ptr<Block> front_;
  std::size_t taken_ = 0;
  std::vector<std::unique_ptr<Block>> spare_;  // taken, to be read into again
  std::mutex mutex_;
  std::condition_variable parse_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<Block>> blocks_;
  std::size_t next_ = 0;    // the next block to parse, counted from the first
  std::size_t popped_ = 0;  // blocks taken off blocks_
  bool stop_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace

InputFormat DetectFormat(std::string_view firstLine) {
  if (firstLine.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    firstLine.remove_prefix(kByteOrderMark.size());
  }
  return PlausibleHeaderSeparator(firstLine) ? InputFormat::Csv : InputFormat::Classic;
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
  std::unique_ptr<ParseAheadReader> ahead;  // classic, on several threads
  bool aheadOver = false;                   // the rest of the file is read line by line

  // A note on a line far longer than the layout: most likely line ends the
  // reader does not know (CR alone), which make the whole file one record.
  void CheckLength(std::int64_t line, bool truncated, std::size_t size, std::string& warning) {
    if (toldLongLine || !(truncated || size > 2 * run::kClimateRecordColumns)) return;
    toldLongLine = true;
    warning = name + ":" + std::to_string(line) + ": warning: a line of " +
              (truncated ? "more than " + std::to_string(kClassicKeep) : std::to_string(size)) +
              " columns, where a record has " + std::to_string(run::kClimateRecordColumns) +
              " (line ends of CR alone?); the columns after that are ignored";
  }
};

ClimateInput::ClimateInput(std::vector<std::string> names, InputFormat format, InputOpener opener,
                           std::optional<char> separator)
    : names_(std::move(names)), format_(format), opener_(std::move(opener)), separator_(separator) {
  if (names_.empty()) names_.push_back("-");
}

ClimateInput::~ClimateInput() = default;

bool ClimateInput::OpenNext(InputEvent& event) {
  const std::string& name = names_[next_++];
  auto open = std::make_unique<Open>();
  open->name = DisplayName(name);
  std::string error;
  open->bytes = opener_(name, error);
  if (open->bytes == nullptr) {
    event = {InputEventKind::Fatal, "cannot open " + open->name + ": " + error, InputFailure::File};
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
      case CsvRead::End:
        break;  // an empty file holds no record
      case CsvRead::BadRow:
        event = {InputEventKind::Fatal, open->name + ":1: unreadable header: " + reason,
                 InputFailure::Header};
        return false;
      case CsvRead::Row:
        if (!ParseCsvHeader(open->row.fields, open->schema, error)) {
          event = {InputEventKind::Fatal,
                   open->name + ":" + std::to_string(open->row.line) + ": " + error + " (" +
                       HeaderSeen(open->row.fields, open->dialect.separator) + ")",
                   InputFailure::Header};
          return false;
        }
        break;
    }
  }
  open_ = std::move(open);
  return true;
}

InputEvent ClimateInput::Next(InputRecord& record) {
  InputEvent event;
  while (!finished_) {
    if (open_ == nullptr) {
      if (next_ == names_.size()) break;
      if (!OpenNext(event)) {
        finished_ = true;
        return event;
      }
    }
    Open& in = *open_;
    std::string reason;
    std::int64_t line = 0;
    bool ended = false;
    bool good = false;
    if (in.format == InputFormat::Csv) {
      switch (in.csv->Next(in.row, reason)) {
        case CsvRead::End:
          ended = true;
          break;
        case CsvRead::BadRow:
          line = in.row.line;
          break;
        case CsvRead::Row:
          line = in.row.line;
          good = CsvRowToRecord(in.row, in.schema, in.dialect, record, reason);
          break;
      }
    } else {
      if (in.ahead == nullptr && parseThreads_ > 1 && !in.aheadOver) {
        try {
          in.ahead = std::make_unique<ParseAheadReader>(*in.bytes, parseThreads_);
        } catch (const std::system_error&) {
          in.aheadOver = true;  // no thread to spare: line by line
        }
      }
      ParsedLine* parsed = in.ahead != nullptr ? in.ahead->Next() : nullptr;
      if (in.ahead != nullptr && parsed == nullptr) {
        in.ahead.reset();
        in.aheadOver = true;
      }
      bool truncated = false;
      if (parsed != nullptr) {
        // Lines read ahead come before a read error, which waits for them.
        if (parsed->endsFile) {
          open_.reset();  // a read error past the mark does not count
          continue;
        }
        {
          line = ++in.lineNumber;
          in.CheckLength(line, parsed->truncated, parsed->size, warning_);
          if (parsed->good) {
            // Swapped, so that the buffers go back to be parsed into again.
            record.stationKey.swap(parsed->record.stationKey);
            record.stationName.swap(parsed->record.stationName);
            std::swap(record.year, parsed->record.year);
            std::swap(record.facts, parsed->record.facts);
            good = true;
          } else {
            reason = parsed->reason;
          }
        }
        if (good) {
          if (record.source != in.name) record.source = in.name;
          record.line = line;
          return {InputEventKind::Record, {}};
        }
        return {InputEventKind::BadRecord, in.name + ":" + std::to_string(line) + ": " + reason};
      } else if (!in.bytes->ReadLine(in.line, kClassicKeep, truncated) ||
                 (!in.line.empty() && in.line[0] == kDosEndOfFile)) {
        ended = true;
      } else {
        line = ++in.lineNumber;
        in.CheckLength(line, truncated, in.line.size(), warning_);
        if (ParseClassic(in.line, record, reason)) good = true;
      }
    }
    if (ended || in.bytes->failed()) {
      if (in.bytes->failed()) {
        event = {InputEventKind::Fatal, "cannot read " + in.name + ": " + in.bytes->error(),
                 InputFailure::File};
        finished_ = true;
        open_.reset();
        return event;
      }
      open_.reset();
      continue;
    }
    if (good) {
      record.source = in.name;
      record.line = line;
      return {InputEventKind::Record, {}};
    }
    return {InputEventKind::BadRecord, in.name + ":" + std::to_string(line) + ": " + reason};
  }
  finished_ = true;
  return {InputEventKind::End, {}};
}

}  // namespace batch
