// smr-batch on inputs that span many of the reader's 64 KiB blocks, run on
// 1, 2, 3 and 15 threads: the tables, the messages and the exit status must
// be those of one thread, byte for byte. The inputs put what a reader that
// cuts its input into blocks may cut badly everywhere: stations longer than a
// block, bad records alone and in runs longer than a block, CR LF line ends,
// lines longer than a block, the end-of-file mark, a station that goes on into
// the next file, and CSV fields whose quotes hold line ends, separators and
// whole rows. The one-thread run is first checked against what was planted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/smr_process.h"

namespace {

using testing_support::ProcessResult;
using testing_support::TempDir;

constexpr int kThreads[] = {1, 2, 3, 15};

std::string Program() { return testing_support::BuiltProgram("batch/smr-batch"); }

// Runs smr-batch in `dir` reading `piped` through a pipe, written in uneven
// pieces so that its reads come short as from another program; with a pause
// after its first `pauseAt` bytes, as a program that writes in two parts.
ProcessResult RunPiped(const std::vector<std::string>& arguments, const TempDir& dir,
                       const std::string& piped, std::size_t pauseAt = std::string::npos) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  const int out =
      ::open(dir.File(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err =
      ::open(dir.File(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int pid =
      testing_support::StartProgram(Program(), arguments, dir.path(), pipeEnds[0], out, err);
  ::close(pipeEnds[0]);
  ::close(out);
  ::close(err);
  // A program that stops reading early must not end the test by SIGPIPE.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  constexpr std::size_t kPieces[] = {1, 4096, 70001, 333, 65536, 12};
  for (std::size_t at = 0, piece = 0; at < piped.size(); ++piece) {
    if (at == pauseAt) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t end = at < pauseAt ? std::min(pauseAt, piped.size()) : piped.size();
    const std::size_t size = std::min(kPieces[piece % std::size(kPieces)], end - at);
    const ssize_t wrote = ::write(pipeEnds[1], piped.data() + at, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) break;
    at += static_cast<std::size_t>(wrote);
  }
  ::close(pipeEnds[1]);
  ProcessResult result;
  result.exitStatus = testing_support::WaitProgram(pid);
  std::signal(SIGPIPE, previous);
  result.output = dir.Read(".stdout");
  result.errors = dir.Read(".stderr");
  return result;
}

// What one run leaves: its status, its streams and the output files asked for.
struct Outcome {
  int exitStatus = -1;
  std::string output, errors;
  std::map<std::string, std::string> files;  // "(none)" for a file not there
};

// Runs smr-batch on `threads` threads in `dir`, with `piped` on its standard
// input when not null (paused after `pauseAt` bytes); the files named are
// removed first.
Outcome RunBatch(const TempDir& dir, std::vector<std::string> arguments, int threads,
                 const std::vector<std::string>& files, const std::string* piped = nullptr,
                 std::size_t pauseAt = std::string::npos) {
  for (const std::string& file : files) std::remove(dir.File(file).c_str());
  arguments.insert(arguments.begin(), {"--threads", std::to_string(threads)});
  const ProcessResult run = piped != nullptr
                                ? RunPiped(arguments, dir, *piped, pauseAt)
                                : testing_support::RunProgram(Program(), arguments, dir.path(), "");
  Outcome outcome{run.exitStatus, run.output, run.errors, {}};
  for (const std::string& file : files) {
    outcome.files[file] = dir.Exists(file) ? dir.Read(file) : "(none)";
  }
  return outcome;
}

// Where two texts first differ, with that line of each, for a failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto at = static_cast<std::size_t>(e - expected.begin());
  const auto lineOf = [at](const std::string& text) {
    const std::size_t start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;
    return "'" + text.substr(start, std::min<std::size_t>(text.find('\n', at) - start, 300)) + "'";
  };
  return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
         ", first difference at byte " + std::to_string(at) + ", line " +
         std::to_string(std::count(expected.begin(), e, '\n') + 1) + ":\n  " + lineOf(expected) +
         "\n  " + lineOf(actual) + (a == actual.end() ? " (ended)" : "");
}

void ExpectSameOutcome(const Outcome& one, const Outcome& many, const std::string& what) {
  EXPECT_EQ(many.exitStatus, one.exitStatus) << what << "\n" << many.errors.substr(0, 3000);
  EXPECT_TRUE(many.output == one.output)
      << what << ", standard output: " << FirstDifference(one.output, many.output);
  EXPECT_TRUE(many.errors == one.errors)
      << what << ", standard error: " << FirstDifference(one.errors, many.errors);
  for (const auto& [file, text] : one.files) {
    EXPECT_TRUE(many.files.at(file) == text)
        << what << ", " << file << ": " << FirstDifference(text, many.files.at(file));
  }
}

enum class Warning : std::uint8_t {
  Input,   // told as the input is read (a long line)
  Order,   // a year out of order or a station that comes back: not when gathered
  Repeat,  // a repeated year: when gathered, told after the input has ended
};

// An input as it is generated, with what smr-batch must tell of it: the
// places of its bad records and warnings, and its summary line.
class Planted {
 public:
  // Starts the next file (or standard input), named `source` in messages;
  // a station may go on across it.
  void Begin(std::string source) {
    source_ = std::move(source);
    text_.clear();
    line_ = 0;
  }
  // Text that holds no record, ending with a line end.
  void Text(std::string_view text) {
    text_ += text;
    for (const char c : text) {
      if (c == '\r' || (c == '\n' && !afterCr_)) ++line_;
      afterCr_ = c == '\r';
    }
  }
  // A good record of station `key`.
  void Record(const std::string& key, std::string_view text) {
    recordLine_ = line_ + 1;
    Text(text);
    ++records_;
    if (key != lastKey_) ++stations_;
    lastKey_ = key;
    keys_.insert(key);
  }
  // A bad record; one of several lines is told as "FILE:FIRST-LAST".
  void Bad(std::string_view text) {
    const std::int64_t first = line_ + 1;
    Text(text);
    const bool ended = !text.empty() && (text.back() == '\n' || text.back() == '\r');
    const std::int64_t last = ended ? line_ : line_ + 1;
    bad_ += last > first ? source_ + ":" + std::to_string(first) + "-" + std::to_string(last) + "\n"
                         : Place(first);
    ++records_;
    ++skipped_;
  }
  // The record just added is warned about.
  void Warned(Warning kind) { warnings_.emplace_back(Place(recordLine_), kind); }

  const std::string& text() const { return text_; }
  std::string bad() const { return bad_; }
  std::string warnings(bool gathered) const {
    std::string places;
    for (const auto& [place, kind] : warnings_) {
      if (!gathered || kind == Warning::Input) places += place;
    }
    for (const auto& [place, kind] : warnings_) {
      if (gathered && kind == Warning::Repeat) places += place;
    }
    return places;
  }
  std::string summary(bool gathered) const {
    const auto counted = [](std::uint64_t n, const char* what) {
      return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    return "smr-batch: " + counted(records_, "record") + " read, " +
           counted(gathered ? keys_.size() : stations_, "station") + ", " +
           counted(records_ - skipped_, "year") + " simulated, " + counted(skipped_, "record") +
           " skipped\n";
  }

 private:
  std::string Place(std::int64_t line) const { return source_ + ":" + std::to_string(line) + "\n"; }

  std::string source_, text_;
  std::int64_t line_ = 0, recordLine_ = 0;
  bool afterCr_ = false;
  std::string bad_;
  std::vector<std::pair<std::string, Warning>> warnings_;
  std::uint64_t records_ = 0, skipped_ = 0, stations_ = 0;
  std::string lastKey_;
  std::set<std::string> keys_;
};

// The places ("FILE:LINE") of the messages on `errors` about one of
// `sources` that are warnings, or that are not.
std::string PlacesTold(const std::string& errors, const std::vector<std::string>& sources,
                       bool warnings) {
  std::string places;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) {
    const bool ours = std::any_of(sources.begin(), sources.end(), [&](const std::string& s) {
      return line.rfind(s + ":", 0) == 0;
    });
    if (!ours || (line.find(": warning: ") != std::string::npos) != warnings) continue;
    places += line.substr(0, line.find(':', line.find(':') + 1)) + "\n";
  }
  return places;
}

std::string LastLine(const std::string& text) {
  const std::size_t start = text.size() < 2 ? 0 : text.rfind('\n', text.size() - 2) + 1;
  return text.substr(start);
}

// The one-thread run tells what was planted, in input order.
void ExpectTold(const Outcome& run, const Planted& in, const std::vector<std::string>& sources,
                bool gathered, const std::string& what) {
  EXPECT_EQ(run.exitStatus, 0) << what << "\n" << run.errors.substr(0, 3000);
  const std::string bad = PlacesTold(run.errors, sources, false);
  EXPECT_TRUE(bad == in.bad()) << what << ", bad records: " << FirstDifference(in.bad(), bad);
  const std::string warnings = PlacesTold(run.errors, sources, true);
  EXPECT_TRUE(warnings == in.warnings(gathered))
      << what << ", warnings: " << FirstDifference(in.warnings(gathered), warnings) << "\n"
      << run.errors.substr(0, 3000);
  EXPECT_EQ(LastLine(run.errors), in.summary(gathered)) << what;
}

// A station-year in the classic layout, its values varied by `seed` and year.
std::string Classic(const std::string& station, int year, int seed) {
  std::vector<float> precipitation(12), temperature(12);
  for (std::size_t m = 0; m < 12; ++m) {
    const int month = static_cast<int>(m);
    precipitation[m] = static_cast<float>((seed * 37 + year * 11 + month * 13) % 150);
    temperature[m] = static_cast<float>((seed * 7 + month * (seed % 2 == 0 ? 3 : -3) + year) % 40) -
                     10.0f + 0.5f;
  }
  return testing_support::ClimateRecord(station, 10 + seed % 70, seed % 60,
                                        seed % 3 == 0 ? 'S' : 'N', precipitation, temperature,
                                        year);
}

// A classic line that is no record, each `kind` for another reason.
std::string BadClassic(int kind, const std::string& station, int seed) {
  const std::string good = Classic(station, 1, seed);
  switch (kind % 6) {
    case 0:
      return "";
    case 1:
      return "NOT A RECORD " + std::to_string(kind);
    case 2:
      return good.substr(0, 35) + " 4x.0" + good.substr(40);  // January's precipitation
    case 3:
      return good.substr(0, 35) + "-99.9" + good.substr(40);
    case 4:
      return good.substr(0, 24) + "X" + good.substr(25);  // the hemisphere
    default:
      return good.substr(0, 95) + "150.0" + good.substr(100);  // January's temperature
  }
}

// Writes classic lines into `in`: CR LF after every `crLfEvery`-th line, and
// a bad line before about every `badEvery`-th (0: none).
struct ClassicWriter {
  Planted& in;
  int badEvery = 0;
  int crLfEvery = 1;
  int lines = 0;
  int bad = 0;

  const char* End() { return ++lines % crLfEvery == 0 ? "\r\n" : "\n"; }
  void Year(const std::string& station, int year, int seed, std::size_t padding = 0) {
    if (badEvery > 0 && (lines + 1) % badEvery == 0) Bad(1, station, seed);
    in.Record(station, Classic(station, year, seed) + std::string(padding, ' ') + End());
  }
  void Bad(int count, const std::string& station, int seed) {
    for (int i = 0; i < count; ++i) in.Bad(BadClassic(bad++, station, seed) + End());
  }
};

std::string Name(int station) { return "STATION " + std::to_string(station); }
// Every ninth station is longer than a block.
int YearsOf(int station) { return station % 9 == 0 ? 500 : 1 + station % 7; }

// a.dat: stations long and short, bad records about every 997th line and
// in runs (one longer than a block, one inside a station), years out of
// order and repeated, a station that comes back, a line of 463 columns;
// it ends inside station ACROSS with the end-of-file mark, after which
// nothing counts.
void FirstClassicFile(Planted& in) {
  ClassicWriter out{in, 997, 3};
  for (int s = 0; s < 100; ++s) {
    for (int y = 0; y < YearsOf(s); ++y) {
      if (s == 63 && y == 100) out.Bad(5, Name(s), s);
      int year = y;
      if (s == 0 && (y == 250 || y == 251)) year = 501 - y;  // 251, then 250
      if (s == 4 && y == 4) year = 3;                        // 0, 1, 2, 3, 3
      out.Year(Name(s), year, s, s == 20 && y == 0 ? 300 : 0);
      if (s == 0 && y == 251) in.Warned(Warning::Order);
      if (s == 4 && y == 4) in.Warned(Warning::Repeat);
      if (s == 20 && y == 0) in.Warned(Warning::Input);
    }
    if (s == 30) out.Bad(3, Name(s), s);
    if (s == 45) out.Bad(450, Name(s), s);
    if (s == 50) {
      for (int y = 500; y < 503; ++y) {
        out.Year(Name(9), y, 9);
        if (y == 500) in.Warned(Warning::Order);
      }
    }
  }
  for (int y = 0; y < 200; ++y) out.Year("ACROSS", y, 7);
  in.Text("\x1A\n" + Classic("GHOST", 1, 1) + "\nNOT A RECORD\n");
}

// b.dat, CR LF throughout: ACROSS goes on, then more stations with a line
// longer than a block and STATION 0 back from a.dat.
void SecondClassicFile(Planted& in) {
  ClassicWriter out{in, 997, 1};
  for (int y = 200; y < 400; ++y) out.Year("ACROSS", y, 7);
  for (int s = 100; s < 150; ++s) {
    for (int y = 0; y < YearsOf(s); ++y) {
      out.Year(Name(s), y, s, s == 110 && y == 3 ? 100000 : 0);
      if (s == 110 && y == 3) in.Warned(Warning::Input);
    }
    if (s == 120) {
      out.Year(Name(0), 700, 0);
      in.Warned(Warning::Order);
      out.Year(Name(0), 701, 0);
    }
  }
}

// A file cut short while it is written: its last line ends before its last
// monthly value. Read whole, or through a pipe in two parts (the half line
// after a pause), it is a bad record on any number of threads, never a year
// of zeros; with --strict it stops the run.
TEST(SmrBatchThreads, AClassicLineCutShortIsABadRecordOnAnyNumberOfThreads) {
  const TempDir dir;
  std::string whole;
  for (int s = 0; s < 40; ++s) {
    for (int y = 0; y < YearsOf(s); ++y) whole += Classic(Name(s), y, s) + "\n";
  }
  const std::string last = Classic("CUT", 1, 5);
  struct Case {
    std::size_t columns;  // of the last line
    const char* end;      // after it
  };
  const Case kCases[] = {{1, ""}, {50, ""}, {154, ""}, {81, "\n"}, {100, "\r\n"}};
  const std::size_t records =
      static_cast<std::size_t>(std::count(whole.begin(), whole.end(), '\n'));
  for (const Case& c : kCases) {
    const std::string text = whole + last.substr(0, c.columns) + c.end;
    dir.Write("in.dat", text);
    const std::string where = std::to_string(records + 1) + ": line ends at column " +
                              std::to_string(c.columns) + "; a classic record has 163 columns\n";
    const std::string summary = "smr-batch: " + std::to_string(records + 1) + " records read, 40 " +
                                "stations, " + std::to_string(records) +
                                " years simulated, 1 record skipped\n";
    for (const bool piped : {false, true}) {
      const std::string name = piped ? "<stdin>" : "in.dat";
      const std::string what = std::to_string(c.columns) + (piped ? " columns, piped" : " columns");
      std::vector<Outcome> runs;
      for (const int threads : kThreads) {
        std::vector<std::string> arguments = {"--years", "y.csv"};
        if (!piped) arguments.push_back("in.dat");
        runs.push_back(
            RunBatch(dir, arguments, threads, {"y.csv"}, piped ? &text : nullptr, whole.size()));
      }
      const Outcome& one = runs.front();
      EXPECT_EQ(one.exitStatus, 0) << what;
      EXPECT_EQ(one.errors, name + ":" + where + summary) << what;
      EXPECT_EQ(one.files.at("y.csv").find("\nCUT,"), std::string::npos) << what;
      for (std::size_t i = 1; i < runs.size(); ++i) {
        ExpectSameOutcome(one, runs[i], what + ", " + std::to_string(kThreads[i]) + " threads");
      }
    }
    const Outcome strict = RunBatch(dir, {"--strict", "--years", "y.csv", "in.dat"}, 3, {"y.csv"});
    EXPECT_EQ(strict.exitStatus, 2) << c.columns;
    EXPECT_EQ(strict.errors.rfind("in.dat:" + where, 0), 0u) << c.columns << ": " << strict.errors;
  }
}

// The row of `station` in a CSV table.
std::string RowOf(const std::string& table, const std::string& station) {
  const std::size_t at = table.find("\n" + station + ",");
  return at == std::string::npos ? "" : table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

TEST(SmrBatchThreads, ClassicInputGivesTheOutputsAndMessagesOfOneThread) {
  const TempDir dir;
  Planted files;
  files.Begin("a.dat");
  FirstClassicFile(files);
  dir.Write("a.dat", files.text());
  const std::string first = files.text();
  files.Begin("b.dat");
  SecondClassicFile(files);
  dir.Write("b.dat", files.text());
  Planted piped;
  piped.Begin("<stdin>");
  FirstClassicFile(piped);
  ASSERT_EQ(piped.text(), first);

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> outputs;
    const Planted& told;
    bool gathered;
    bool piped;
  };
  const Case kCases[] = {
      {"two files",
       {"--years", "y.csv", "--stations", "s.jsonl", "a.dat", "b.dat"},
       {"y.csv", "s.jsonl"},
       files,
       false,
       false},
      {"two files, the other formats",
       {"--years", "y.jsonl", "--stations", "s.csv", "a.dat", "b.dat"},
       {"y.jsonl", "s.csv"},
       files,
       false,
       false},
      {"gathered",
       {"--group-by", "station", "--years", "y.csv", "--stations", "s.jsonl", "a.dat", "b.dat"},
       {"y.csv", "s.jsonl"},
       files,
       true,
       false},
      {"piped", {"--years", "y.jsonl", "--stations", "-"}, {"y.jsonl"}, piped, false, true},
  };
  for (const Case& c : kCases) {
    std::vector<Outcome> runs;
    for (const int threads : kThreads) {
      runs.push_back(RunBatch(dir, c.arguments, threads, c.outputs, c.piped ? &first : nullptr));
    }
    const Outcome& one = runs.front();
    ExpectTold(one, c.told, {"a.dat", "b.dat", "<stdin>"}, c.gathered, c.name);
    for (std::size_t i = 1; i < runs.size(); ++i) {
      ExpectSameOutcome(one, runs[i],
                        std::string(c.name) + ", " + std::to_string(kThreads[i]) + " threads");
    }
    for (const auto& [file, text] : one.files) {
      EXPECT_EQ(text.find("GHOST"), std::string::npos) << c.name << ", " << file;
    }
    if (one.files.count("s.csv") > 0) {
      EXPECT_NE(RowOf(one.files.at("s.csv"), "ACROSS").find(",0,399,400,"), std::string::npos)
          << RowOf(one.files.at("s.csv"), "ACROSS");
    }
  }
}

// A CSV field in quotes that holds separators, quotes, line ends or a whole
// row of its own; plain for every seventh station.
std::string CsvName(int station) {
  const std::string n = std::to_string(station);
  switch (station % 7) {
    case 0:
      return "S" + n;
    case 1:
      return "\"Lake, North " + n + "\"";
    case 2:
      return "\"Two\nLines " + n + "\"";
    case 3:
      return "\"Two\r\nLines " + n + "\"";
    case 4:
      return "\"Say \"\"" + n + "\"\"\"";
    case 5:
      return "\"Fake\n0,S" + n +
             ",C,1971,40,,1,2,3,4,5,6,7,8,9,10,11,12,1,2,3,4,5,6,7,8,9,10,11,12" + "\nend " + n +
             "\"";
    default:
      return "\"Semi;colon\ttab " + n + "\"";
  }
}

constexpr char kCsvHeader[] =
    "id,station,code,year,latitude,longitude,t01,t02,t03,t04,t05,t06,t07,t08,t09,t10,t11,t12,p01,"
    "p02,p03,p04,p05,p06,p07,p08,p09,p10,p11,p12\r\n";

// A CSV row of station `s`, made bad for its reason by a `bad` of 0 to 7:
// 4 and 6 by text after a closing quote, 6 with an open quote after it.
std::string CsvRow(int row, const std::string& name, int s, int year, int bad = -1) {
  std::string text = std::to_string(row) + ",";
  const std::string n = std::to_string(s);
  text += bad == 4   ? "\"Q" + n + "\"x"
          : bad == 5 ? std::string("\"\"")
          : bad == 6 ? "\"Q" + n + "\"x,\"C" + std::string(static_cast<std::size_t>(s), 'z')
          : bad == 7 ? "Quote\"" + n
                     : name;
  text += s % 3 == 0 ? ",\"C" + std::to_string(s) + "\"" : ",C" + std::to_string(s);
  text += "," + (bad == 3 || bad == 7 ? std::string("19x1") : std::to_string(year));
  text += "," + std::to_string(s % 170 - 85) + ".25," + (s % 5 == 0 ? "" : "-70.5");
  for (int m = 0; m < 12; ++m) {
    const std::string t = std::to_string((s * 7 + m * 3 + year) % 40 - 10) + ".5";
    text += "," + (bad == 1 && m == 4 ? "1x" : m == 0 && year % 4 == 1 ? "\"" + t + "\"" : t);
  }
  for (int m = 0; m < (bad == 0 ? 11 : 12); ++m) {
    text += "," + (bad == 2 && m == 7 ? std::string("-99.9")
                                      : std::to_string((s * 37 + year * 11 + m * 13) % 150));
  }
  return text;
}

// in.csv (or standard input): stations long and short under every kind of
// quoted name, bad rows about every 1000th row and in runs, CR LF and CR
// line ends, empty lines, a name longer than a block, a station that comes
// back, years out of order; rows with an open quote after the text that
// made them bad, alone and in a run longer than a block; records past the
// bound, inside quotes with line ends and outside with a quote that is
// text; it ends inside an unterminated quote.
void CsvInput(Planted& in) {
  in.Text(kCsvHeader);
  int row = 0;
  int bad = 0;
  const auto end = [&row] { return row % 4 == 3 ? "\r\n" : row % 29 == 5 ? "\r" : "\n"; };
  const auto year = [&](int s, const std::string& name, int y) {
    if (++row % 1009 == 0) {
      in.Bad(CsvRow(row, name, s, y, bad++ % 6) + end());
      ++row;
    }
    in.Record(name, CsvRow(row, name, s, y) + end());
    if (row % 500 == 0 && row % 4 != 3 && row % 29 != 5) in.Text("\n");
  };
  for (int s = 0; s < 260; ++s) {
    std::string name = CsvName(s);
    if (s == 33) {
      name = "\"Huge";
      for (int i = 0; i < 700; ++i) name += std::string(99, 'x') + "\n";
      name += "\"";
    }
    const int years = s == 33 ? 1 : s % 20 == 0 ? 300 : 1 + s % 6;
    for (int y = 0; y < years; ++y) {
      const int shown = s == 60 && y == 100 ? 1800 : 1800 + y;  // back to the first year
      year(s, name, shown);
      if (s == 60 && y == 100) in.Warned(Warning::Order);
    }
    if (s == 50) {
      for (int i = 0; i < 300; ++i) in.Bad(CsvRow(++row, name, s, 1900, bad++ % 6) + "\n");
    }
    if (s == 70) {
      for (int i = 0; i < 3; ++i) in.Bad(CsvRow(++row, name, s, 1900, bad++ % 6) + "\r\n");
    }
    if (s == 80) {
      for (int i = 0; i < 700; ++i) in.Bad(CsvRow(++row, name, s + i, 1900, 6 + i % 2) + end());
    }
    if (s % 11 == 4) in.Bad(CsvRow(++row, name, s * 3, 1900, 6) + end());
    if (s == 90) {
      std::string lines(1 << 20, 'y');
      for (std::size_t at = 7; at < lines.size(); at += 65536) lines[at] = '\n';
      in.Bad(CsvRow(++row, "\"" + lines + "\"x,\"", s, 1900) + "\r\n");
      std::string huge(1 << 20, 'x');
      huge[1000] = '"';
      in.Bad(CsvRow(++row, huge, s, 1900) + "\n");
    }
    if (s == 98) {
      year(14, CsvName(14), 1990);
      in.Warned(Warning::Order);
    }
  }
  in.Bad("0,\"Open station," + CsvRow(row, "S1", 1, 1900) + "\n" + CsvRow(row, "S2", 2, 1902) +
         "\n");
}

TEST(SmrBatchThreads, CsvWithQuotedLineEndsAndSeparatorsGivesTheOutputsOfOneThread) {
  const TempDir dir;
  Planted file;
  file.Begin("in.csv");
  CsvInput(file);
  dir.Write("in.csv", file.text());
  Planted piped;
  piped.Begin("<stdin>");
  CsvInput(piped);
  ASSERT_EQ(piped.text(), file.text());
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const Planted& told;
    bool piped;
  };
  const Case kCases[] = {
      {"a file", {"--years", "y.jsonl", "--stations", "s.csv", "in.csv"}, file, false},
      {"piped", {"--years", "y.jsonl", "--stations", "s.csv"}, piped, true},
  };
  for (const Case& c : kCases) {
    std::vector<Outcome> runs;
    for (const int threads : kThreads) {
      runs.push_back(RunBatch(dir, c.arguments, threads, {"y.jsonl", "s.csv"},
                              c.piped ? &file.text() : nullptr));
    }
    const Outcome& one = runs.front();
    ExpectTold(one, c.told, {"in.csv", "<stdin>"}, false, c.name);
    for (std::size_t i = 1; i < runs.size(); ++i) {
      ExpectSameOutcome(one, runs[i],
                        std::string(c.name) + ", " + std::to_string(kThreads[i]) + " threads");
    }
    // The names come back whole from inside their quotes.
    const std::string& stations = one.files.at("s.csv");
    for (const int s : {1, 2, 3, 4, 5, 6}) {
      const std::string shown = s == 6 ? "Semi;colon\ttab 6" : CsvName(s);
      EXPECT_NE(stations.find("\n" + shown + ",C" + std::to_string(s) + ","), std::string::npos)
          << c.name << ": " << shown;
    }
    EXPECT_NE(one.files.at("y.jsonl").find("\"station\":\"Huge" + std::string(10, 'x')),
              std::string::npos);
  }
}

// --strict stops at a bad record some 1.2 MiB into the input: the same
// messages up to it on any number of threads, no file replaced, and only
// rows of the stations before it on standard output.
TEST(SmrBatchThreads, StrictStopsAtTheSameDeepBadRecordOnAnyNumberOfThreads) {
  const TempDir dir;
  Planted in;
  in.Begin("in.dat");
  ClassicWriter out{in, 0, 3};
  for (int s = 0; s < 120; ++s) {
    for (int y = 0; y < YearsOf(s); ++y) {
      out.Year(Name(s), s == 4 && y == 4 ? 3 : y, s);
      if (s == 4 && y == 4) in.Warned(Warning::Repeat);
    }
  }
  for (int y = 0; y < 50; ++y) out.Year("DEEP", y, 3);
  out.Bad(1, "DEEP", 3);
  const Planted stop = in;
  for (int y = 50; y < 100; ++y) out.Year("DEEP", y, 3);
  out.badEvery = 97;
  for (int s = 120; s < 140; ++s) {
    for (int y = 0; y < YearsOf(s); ++y) out.Year(Name(s), y, s);
  }
  dir.Write("in.dat", in.text());

  const Outcome lenient = RunBatch(dir, {"--years", "-", "in.dat"}, 1, {});
  ASSERT_EQ(lenient.exitStatus, 0) << lenient.errors;
  const std::size_t deep = lenient.output.find("\nDEEP,") + 1;
  ASSERT_GT(deep, 0u);

  std::vector<Outcome> files, piped;
  for (const int threads : kThreads) {
    dir.Write("y.csv", "older years\n");
    files.push_back(RunBatch(dir,
                             {"--strict", "--years", "y.csv", "--stations", "s.jsonl", "in.dat"},
                             threads, {"s.jsonl"}));
    files.back().files["y.csv"] = dir.Read("y.csv");
    piped.push_back(RunBatch(dir, {"--strict", "--years", "-"}, threads, {}, &in.text()));
  }
  const Outcome& one = files.front();
  EXPECT_EQ(one.exitStatus, 2);
  EXPECT_EQ(PlacesTold(one.errors, {"in.dat"}, false), stop.bad());
  EXPECT_EQ(PlacesTold(one.errors, {"in.dat"}, true), stop.warnings(false));
  EXPECT_EQ(LastLine(one.errors),
            "smr-batch: stopped at the first bad record (--strict); no output written\n");
  EXPECT_EQ(one.files.at("y.csv"), "older years\n");
  EXPECT_EQ(one.files.at("s.jsonl"), "(none)");
  const std::string told = one.errors.substr(0, one.errors.size() - LastLine(one.errors).size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string threads = std::to_string(kThreads[i]) + " threads";
    if (i > 0) ExpectSameOutcome(one, files[i], "files, " + threads);
    // Standard output gets nothing before the input has been read whole,
    // whatever the threads.
    const Outcome& run = piped[i];
    EXPECT_EQ(run.exitStatus, 2) << threads;
    EXPECT_EQ(run.output.size(), 0u) << threads;
    std::string expected = told;
    for (std::size_t at = 0; (at = expected.find("in.dat:", at)) != std::string::npos;) {
      expected.replace(at, 6, "<stdin>");
    }
    expected += "smr-batch: stopped at the first bad record (--strict); no output written\n";
    EXPECT_TRUE(run.errors == expected) << threads << ": " << FirstDifference(expected, run.errors);
  }
  // Far more rows than a buffer come before the stop: none of them is out.
  EXPECT_GT(deep, std::size_t{1} << 20);
}

}  // namespace
