// The climate input that smr-batch and the Python package read: the named
// files in order (standard input for "-" or when none is named), each in the
// classic 163-column layout or CSV with a header row, taken as one sequence
// of station-years and grouped into stations as smr-batch groups them, with
// smr-batch's messages. Records that cannot be read or used are reported
// and skipped; a file that cannot be opened or read, or a CSV header without
// the required columns, is fatal. The rows' order is told as the warnings of
// smr/row_order.h tell it.
//
//   const smr::input::StationsRead read = smr::input::ReadStations({"climate.csv"});
//   for (const std::string& message : read.messages) std::cerr << message << '\n';
//   for (const smr::input::Station& station : read.stations) {
//     const smr::StationResult result = smr::SimulateStation(station.years, {});
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "smr/climate.h"
#include "smr/read_outcome.h"
#include "smr/row_order.h"

namespace smr::input {

class ByteInput;  // input/byte_input.h

// What a climate record says about its station beyond what the model reads:
// the whole station id and the coordinates as they were given. The model's
// record keeps the classic fields (a 4-column code, whole degrees and
// minutes); the tables, the pictures and the page show these instead.
struct RecordFacts {
  std::string code;                 // the whole id, blanks around it removed
  double latitude = 0.0;            // signed decimal degrees, negative in the south
  std::optional<double> longitude;  // signed decimal degrees, negative in the west; none: missing
  // The row's own water holding capacity, mm; none: the run's.
  std::optional<float> whc = std::nullopt;
  // The code and the longitude as the classic layouts hold them, which the
  // classic reports print: 4 columns (a longer code cut), whole degrees and
  // minutes (as a classic record has them, whatever its letter).
  std::string classicCode = std::string(4, ' ');
  std::int32_t classicLongitudeDegrees = 0;
  std::int32_t classicLongitudeMinutes = 0;
  friend bool operator==(const RecordFacts&, const RecordFacts&) = default;
};

enum class InputFormat : std::uint8_t { Auto, Classic, Csv };

// CSV when the first line (a UTF-8 byte order mark skipped) is a plausible
// CSV header (a line naming `station` and one of the other columns) or has a
// header's shape (at least 5 fields on ',', ';' or tab, and columns 21 to 24
// not the digits and blanks of a classic record's latitude); classic
// otherwise.
InputFormat DetectFormat(std::string_view firstLine);

struct InputRecord {
  // Records with equal keys belong to one station: the 16 columns of a
  // classic name, the whole text of a CSV station field.
  std::string stationKey;
  std::string stationName;  // as the outputs show it: UTF-8
  smr::StationYear year;    // normalised: degrees C, mm, hemisphere N or S; its name UTF-8
  // The name was not UTF-8 and was read as Windows-1252 (the key is as
  // given): set by the row readers; ClimateInput tells it by its warning.
  bool nameRecoded = false;
  RecordFacts facts;      // the whole code and the coordinates as given
  std::string source;     // the input's name as messages show it ("<stdin>")
  std::int64_t line = 0;  // where the record starts, from 1
};

// Consecutive good records of one station key in one input, with no other
// record between them: what the reader hands over at once, so that a
// record costs the reading thread next to nothing. A station may go on in
// the next run.
struct RecordRun {
  std::string stationKey;
  std::string stationName;
  std::vector<smr::StationYear> years;
  std::vector<RecordFacts> facts;
  std::vector<std::int64_t> lines;
  std::string source;
  std::size_t size() const { return years.size(); }
  // Takes the record's year and facts, read at `line`; its key and name
  // are the run's.
  void Add(InputRecord& record, std::int64_t line) {
    years.push_back(std::move(record.year));
    facts.push_back(std::move(record.facts));
    lines.push_back(line);
  }
  void Reserve(std::size_t records) {
    years.reserve(records);
    facts.reserve(records);
    lines.reserve(records);
  }
  void Clear() {
    years.clear();
    facts.clear();
    lines.clear();
  }
};

// What made the input fail; the program decides what each means to its caller.
enum class InputFailure : std::uint8_t {
  None,
  File,    // a file that cannot be opened or read
  Header,  // a CSV header without its required columns
};

// Record: from NextRun, a run of records. EndOfInput: the end of the last
// input, or, when `failure` says so, of an input that failed.
struct InputEvent {
  ReadOutcome outcome = ReadOutcome::EndOfInput;
  // BadRecord: "FILE:LINE: reason". A failed input: the whole message.
  std::string message;
  InputFailure failure = InputFailure::None;
  bool failed() const { return failure != InputFailure::None; }
};

// Opens an input by name ("-" is standard input); nullptr with the reason.
// (A program that gives its own needs input/byte_input.h.)
using InputOpener =
    std::function<std::unique_ptr<ByteInput>(const std::string& name, std::string& error)>;
std::unique_ptr<ByteInput> OpenInput(const std::string& name, std::string& error);

class ClimateInput {
 public:
  // `separator`: the CSV separator of every file; none: each file's own,
  // found from its header. The files are opened by OpenInput.
  ClimateInput(std::vector<std::string> names, InputFormat format,
               std::optional<char> separator = std::nullopt);
  ClimateInput(std::vector<std::string> names, InputFormat format, InputOpener opener,
               std::optional<char> separator = std::nullopt);
  ~ClimateInput();
  ClimateInput(const ClimateInput&) = delete;
  ClimateInput& operator=(const ClimateInput&) = delete;

  // Files are then cut into blocks of whole records parsed on `threads`
  // threads of the input's own (at most 8), read ahead by at most
  // AheadBlocks blocks whatever the thread count; the events stay those of
  // one thread. 1: every record on the caller's.
  void ParseAhead(int threads) { parseThreads_ = threads; }
  // The size of a block read ahead; smaller in tests, so that records meet
  // many block ends.
  void BlockBytes(std::size_t bytes) { blockBytes_ = bytes; }
  static constexpr std::size_t kBlockBytes = 1 << 16;

  // The next run of records, bad record, or the end of the last input or
  // of one that failed (after which the input is finished).
  [[nodiscard]] InputEvent NextRun(RecordRun& run);
  // The same one record at a time.
  [[nodiscard]] InputEvent Next(InputRecord& record);
  // A note on the input met by the last Next, to show before its event, at
  // most once per file ("FILE:LINE: warning: ..."); empty when none. Taken
  // once.
  std::string TakeWarning() { return std::move(warning_); }

 private:
  struct Open;
  [[nodiscard]] bool OpenNext(InputEvent& event);
  // Whether the open file's records are read ahead on other threads.
  bool AheadPossible() const;
  // The next record of the open file read on this thread, its note in
  // `warning`; nullopt at the end of the file, which is then closed.
  [[nodiscard]] std::optional<InputEvent> ReadOne(InputRecord& record, std::string& warning);
  // The next event of the blocks read ahead; nullopt once they are over
  // for the open file.
  [[nodiscard]] std::optional<InputEvent> NextAhead(RecordRun& run);

  std::vector<std::string> names_;
  std::size_t next_ = 0;
  InputFormat format_;
  InputOpener opener_;
  std::optional<char> separator_;
  std::unique_ptr<Open> open_;
  bool finished_ = false;
  std::string warning_;
  int parseThreads_ = 1;
  std::size_t blockBytes_ = kBlockBytes;
  // Read one at a time and not yet handed over: the record that ended the
  // last run, with its warning, or the event that followed it.
  std::optional<InputEvent> pending_;
  InputRecord pendingRecord_;
  std::string pendingWarning_;
  std::size_t lastRunSize_ = 0;  // of the last run read one record at a time
  // Next's run and the next of its records to give.
  RecordRun run_;
  std::size_t runTaken_ = 0;
};

// A station as smr-batch simulates it.
struct Station {
  std::string name;                // as the outputs show it
  std::vector<StationYear> years;  // normalised, in the order simulated
  std::vector<RecordFacts> facts;  // of each year: the whole code, the coordinates
};

// Groups the runs of a ClimateInput into stations as smr-batch does:
// consecutive records of one station key form a station, or with
// `byStation` every record of a key wherever it stands (--group-by
// station: the stations in the order of their first record, each one's
// years sorted stably by year, nothing given before Finish). Tells
// `warn` what smr-batch warns of the rows' order, naming rows by `places`:
// a key that comes back after another station (once per key; it then
// starts another station), a year lower than the one before it or repeated
// (once per station; with byStation only repeats).
class StationGrouper {
 public:
  StationGrouper(bool byStation, const RowPlaces& places, Warn warn);
  StationGrouper(const StationGrouper&) = delete;
  StationGrouper& operator=(const StationGrouper&) = delete;

  // Takes the run's records (the run is left empty); the station they end,
  // when they start another one, is appended to `done`.
  void Add(RecordRun& run, std::vector<Station>& done);
  // At the end of the input: appends every station still held.
  void Finish(std::vector<Station>& done);

  // A station's rows that give different water holding capacities (a row
  // without one gives `runWhc`) refuse the whole station: it is not handed
  // over. `refuse` is told why when the first row that disagrees is added
  // ("FILE:LINE: station 'A' gives whc 150 here and 100 at line 2; none of
  // its years is simulated", no records), and how many records the station
  // held when it ends (an empty message). Without this call no row's WHC is
  // looked at.
  using Refuse = std::function<void(const std::string& message, std::size_t records)>;
  void CheckWhc(float runWhc, Refuse refuse);

 private:
  // The WHC a station's rows agree on, and whether one disagreed.
  struct WhcSeen {
    float whc = 0.0f;
    Origin place;
    std::string refusal;  // empty: every row so far agrees
  };
  void SeeWhc(WhcSeen& seen, bool first, std::string_view name, const RecordFacts& facts,
              const Origin& place) const;
  // Hands `station` to `done`, or tells why it is refused.
  void Deliver(Station&& station, WhcSeen& seen, std::vector<Station>& done) const;

  bool byStation_;
  const RowPlaces& places_;
  Warn warn_;
  Station station_;
  std::string key_;
  Origin start_;  // of the station being filled
  Origin here_;   // of the run being added
  Origin yearPlace_;
  StationOrder stations_;
  YearOrder years_;
  // --group-by station: every key's rows so far.
  StationGatherer gatherer_;
  std::vector<Station> gathered_;
  std::optional<float> runWhc_;  // none: no check
  Refuse refuse_;
  WhcSeen whcSeen_;                   // of the station being filled
  std::vector<WhcSeen> gatheredWhc_;  // of each gathered station
};

struct ReadOptions {
  InputFormat format = InputFormat::Auto;  // of every file; Auto: each file's own
  std::optional<char> separator;           // the CSV separator of every file
  bool groupByStation = false;             // as StationGrouper's byStation
  bool strict = false;                     // the first bad record ends the reading
  // The WHC the stations are simulated with, mm, where their rows give none:
  // for the plausibility warnings, and a station whose rows give different
  // WHCs (a row without one giving this) is refused (StationGrouper::CheckWhc).
  float whc = 200.0f;
};

struct StationsRead {
  std::vector<Station> stations;
  // What smr-batch tells on standard error while it reads, in its order:
  // "FILE:LINE: reason" for a bad record, "FILE:LINE: warning: ..." for
  // the rows' order and the input's notes, and at the end "FILE: warning:
  // ..." for values that look like other units (°F, metres, a WHC in
  // metres), once per rule and file.
  std::vector<std::string> messages;
  std::uint64_t recordsRead = 0;  // good and bad
  std::uint64_t recordsSkipped = 0;
  bool stoppedAtBadRecord = false;  // strict, at the first bad record
  InputFailure failure = InputFailure::None;
  std::string fatal;  // the message of the failure
};

// Reads the files ("-" is standard input) to their end as smr-batch reads
// them, and groups their records into stations.
[[nodiscard]] StationsRead ReadStations(const std::vector<std::string>& names,
                                        const ReadOptions& options = {});

}  // namespace smr::input
