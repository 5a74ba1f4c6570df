#include "batch/input.h"

#include <unistd.h>

#include <optional>

#include "batch/classic_input.h"
#include "batch/csv_input.h"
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
    event = {InputEventKind::Fatal, "cannot open " + open->name + ": " + error, 1};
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
        event = {InputEventKind::Fatal, open->name + ":1: unreadable header: " + reason, 2};
        return false;
      case CsvRead::Row:
        if (!ParseCsvHeader(open->row.fields, open->schema, error)) {
          event = {InputEventKind::Fatal,
                   open->name + ":" + std::to_string(open->row.line) + ": " + error + " (" +
                       HeaderSeen(open->row.fields, open->dialect.separator) + ")",
                   2};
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
        case CsvRead::Row: {
          line = in.row.line;
          if (!CsvRowToStationYear(in.row, in.schema, in.dialect, record.year, record.facts,
                                   reason)) {
            break;
          }
          if (const auto unusable = run::FindUnusable(record.year)) {
            reason = run::Describe(*unusable);
            break;
          }
          run::NormaliseStationYear(record.year);
          record.stationKey = in.row.fields[static_cast<std::size_t>(in.schema.station)];
          record.stationName = record.stationKey;
          good = true;
          break;
        }
      }
    } else {
      bool truncated = false;
      if (!in.bytes->ReadLine(in.line, kClassicKeep, truncated) ||
          (!in.line.empty() && in.line[0] == kDosEndOfFile)) {
        ended = true;
      } else {
        line = ++in.lineNumber;
        // Far longer than the layout: most likely line ends the reader does
        // not know (CR alone), which make the whole file one record.
        if (!in.toldLongLine && (truncated || in.line.size() > 2 * run::kClimateRecordColumns)) {
          in.toldLongLine = true;
          warning_ = in.name + ":" + std::to_string(line) + ": warning: a line of " +
                     (truncated ? "more than " + std::to_string(kClassicKeep)
                                : std::to_string(in.line.size())) +
                     " columns, where a record has " + std::to_string(run::kClimateRecordColumns) +
                     " (line ends of CR alone?); the columns after that are ignored";
        }
        if (ClassicLineToStationYear(in.line, record.year, reason)) {
          record.stationKey = record.year.stationName;
          record.stationName = std::string(TrimRight(record.year.stationName));
          record.facts = ClassicFacts(in.line, record.year);
          good = true;
        }
      }
    }
    if (ended || in.bytes->failed()) {
      if (in.bytes->failed()) {
        event = {InputEventKind::Fatal, "cannot read " + in.name + ": " + in.bytes->error(), 1};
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
      return {InputEventKind::Record, {}, 0};
    }
    return {InputEventKind::BadRecord, in.name + ":" + std::to_string(line) + ": " + reason, 0};
  }
  finished_ = true;
  return {InputEventKind::End, {}, 0};
}

}  // namespace batch
