/*
 * Runs the whole batch pipeline, from CSV text held in memory through worker threads to in-memory
 * outputs, and compares the result with text worked out beforehand. InputOf turns a map of file
 * names to contents into an input, and a fake work function replaces the climate model, so that a
 * row of output shows just which station and years reached a worker. RunOn joins the two, runs the
 * pipeline and copies out both tables and the messages. Tests that need a report or pictures set
 * up their outputs themselves. The expected text is in input order, so a result that followed
 * thread timing would fail.
 */
#include "batch/pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "input/byte_input.h"
#include "tests/smr_process.h"

namespace batch {
namespace {

// Collects what the pipeline writes to one output, in the order of the writes. It never fails, so
// its error text stays empty.
class StringOutput : public smr::io::OutputStream {
 public:
  bool Write(std::string_view bytes) override {
    text.append(bytes);
    return true;
  }
  const std::string& error() const override { return error_; }
  std::string text;

 private:
  std::string error_;
};

// Accepts a set number of writes and then refuses, to stand for a disk that fills up during a run.
// The bytes are dropped.
class FailingOutput : public smr::io::OutputStream {
 public:
  explicit FailingOutput(int goodWrites) : left_(goodWrites) {}
  // With goodWrites at 5, writes one to five see 5 down to 1 and succeed; the sixth sees 0 and
  // fails, as do those after it.
  bool Write(std::string_view) override { return left_-- > 0; }
  const std::string& error() const override { return error_; }

 private:
  int left_;
  // Set from the start, not at the failure: a caller is expected to read it only after Write has
  // returned false.
  std::string error_ = "cannot write out.csv: No space left on device";
};

const char kHeader[] =
    "station,year,latitude,t01,t02,t03,t04,t05,t06,t07,t08,t09,t10,t11,t12,"
    "p01,p02,p03,p04,p05,p06,p07,p08,p09,p10,p11,p12\n";

// Gives one line with the 27 fields that kHeader names: station, year, latitude 40, then twelve t
// and twelve p values.
std::string Row(const std::string& station, int year) {
  std::string row = station + "," + std::to_string(year) + ",40";
  // The remainder keeps the values within 0 to 29 for the years used here; 1900 gives 10.
  for (int m = 0; m < 12; ++m) row.append(",").append(std::to_string(year % 30));
  for (int m = 0; m < 12; ++m) row += ",50";
  return row + "\n";
}

// A CSV input of `stations` stations of 1 to 5 years, with a bad row after
// every seventh station, and the output the fake work must give for it.
struct Generated {
  std::string csv = kHeader;
  std::string expected;
  std::string messages;  // the bad-record messages for the file in.csv
  // records counts the bad rows too, while years counts only the good ones: 300 stations give 900
  // years and 42 bad rows, so 942 records.
  std::uint64_t records = 0, bad = 0, years = 0;
};

Generated Generate(int stations) {
  Generated g;
  for (int s = 0; s < stations; ++s) {
    // The names are distinct, as 7 * s is not a multiple of 3 when s is not, and they run S0, S7,
    // S14, S3: neither sorted by number nor by text. Output sorted by name would therefore differ
    // from output in input order.
    const std::string name = "S" + std::to_string(s % 3 == 0 ? s : s * 7);
    g.expected += name + ":";
    // The years of a station rise by one from 1900 + s, so generated input gives no warning about
    // year order, and the tests can compare the whole message text.
    for (int y = 0; y < 1 + s % 5; ++y) {
      g.csv += Row(name, 1900 + s + y);
      g.expected.append(" ").append(std::to_string(1900 + s + y));
      ++g.records;
      ++g.years;
    }
    g.expected += "\n";
    if (s % 7 == 6) {
      // The 24 commas add 24 empty fields, which keeps the row at the header's 27 columns. The
      // text in the year field is what must be reported.
      g.csv += name + ",bad year,40" + std::string(24, ',') + "\n";
      g.messages += "in.csv:" + std::to_string(g.records + 2) + ": bad year 'bad year'\n";
      ++g.records;
      ++g.bad;
    }
  }
  return g;
}

// Names the station and its years; the work takes longer for some stations
// so that they finish out of order.
StationOutput FakeWork(const Station& station) {
  // Each fourth station sleeps longest, so with several workers those after it can overtake it and
  // the pipeline has to put the results back in order.
  std::this_thread::sleep_for(std::chrono::microseconds(station.sequence % 4 == 0 ? 300 : 10));
  StationOutput output;
  output.years = station.name + ":";
  for (const smr::StationYear& y : station.years)
    output.years.append(" ").append(std::to_string(y.year));
  output.years += "\n";
  // The sequence number goes to the second table, which shows that stations are numbered from 0 in
  // input order.
  output.stations = std::to_string(station.sequence) + "\n";
  return output;
}

struct PipelineRun {
  PipelineResult result;
  std::string first, second, messages;
};

smr::input::ClimateInput InputOf(const std::map<std::string, std::string>& files,
                                 std::vector<std::string> names) {
  // The map is captured by value because callers pass temporaries that are gone before the
  // pipeline opens its first input.
  const smr::input::InputOpener opener = [files](const std::string& name, std::string& error) {
    const auto found = files.find(name);
    if (found == files.end()) {
      error = "No such file or directory";
      // The empty pointer is spelled with its type so that both returns of the lambda agree;
      // nullptr alone would not compile. The text in error becomes the end of the pipeline's
      // "cannot open" message.
      return std::unique_ptr<smr::input::ByteInput>();
    }
    return std::make_unique<smr::input::ByteInput>(found->second);
  };
  return smr::input::ClimateInput(std::move(names), smr::input::InputFormat::Auto, opener);
}

// The fake work's years and stations fields, each in its own output.
PipelineRun RunOn(const std::map<std::string, std::string>& files, std::vector<std::string> names,
                  PipelineSettings settings, smr::io::OutputStream* replaceFirst = nullptr) {
  smr::input::ClimateInput input = InputOf(files, std::move(names));
  StringOutput first, second;
  PipelineOutputs outputs;
  // When replaceFirst is given, the Years rows go there and run.first stays empty.
  outputs.tables = {{OutputKind::Years, replaceFirst != nullptr ? replaceFirst : &first},
                    {OutputKind::Stations, &second}};
  std::ostringstream messages;
  // With false there is no progress line, so the stream holds just the messages that the tests
  // compare.
  Reporter reporter(messages, false);
  PipelineRun run;
  run.result = RunPipeline(input, FakeWork, outputs, settings, reporter);
  run.first = first.text;
  run.second = second.text;
  run.messages = messages.str();
  return run;
}

TEST(Pipeline, WritesStationsInInputOrderWhateverTheThreads) {
  const Generated g = Generate(300);
  const std::map<std::string, std::string> files = {{"in.csv", g.csv}};
  std::string sequences;
  for (int s = 0; s < 300; ++s) sequences += std::to_string(s) + "\n";
  struct Case {
    int threads;
    std::size_t inFlight;
    std::size_t batchYears;
  };
  // The cases vary threads, stations in flight and batch size separately, and the expected text is
  // the same for all five.
  for (const Case c :
       {Case{1, 0, 256}, Case{4, 0, 1}, Case{8, 0, 7}, Case{4, 2, 256}, Case{16, 1, 3}}) {
    PipelineSettings settings;
    settings.threads = c.threads;
    settings.maxStationsInFlight = c.inFlight;
    settings.batchYears = c.batchYears;
    const PipelineRun run = RunOn(files, {"in.csv"}, settings);
    EXPECT_EQ(run.result.status, PipelineStatus::Done) << c.threads;
    EXPECT_EQ(run.first, g.expected) << c.threads << " threads, " << c.inFlight << " in flight";
    EXPECT_EQ(run.second, sequences) << c.threads;
    EXPECT_EQ(run.result.recordsRead, g.records);
    EXPECT_EQ(run.result.recordsSkipped, g.bad);
    EXPECT_EQ(run.result.yearsSimulated, g.years);
    EXPECT_EQ(run.result.stations, 300u);
    // An inFlight of 0 leaves the limit to the pipeline, which is held to four stations per
    // thread: Case{4, 0, 1} may reach 16, while Case{16, 1, 3} may hold only one although it has
    // 16 threads.
    const std::size_t limit = c.inFlight > 0 ? c.inFlight : 4 * static_cast<std::size_t>(c.threads);
    EXPECT_LE(run.result.peakStationsInFlight, limit) << c.threads;
    EXPECT_GE(run.result.peakStationsInFlight, 1u);
  }
}

TEST(Pipeline, GroupsOnlyConsecutiveRecordsAcrossFiles) {
  const std::map<std::string, std::string> files = {
      {"a.csv", kHeader + Row("A", 1) + Row("A", 2) + Row("B", 3)},
      {"b.csv", kHeader + Row("B", 4) + Row("A", 5)},
  };
  PipelineSettings settings;
  settings.threads = 3;
  const PipelineRun run = RunOn(files, {"a.csv", "b.csv"}, settings);
  // Station B runs on from the end of a.csv into b.csv and stays one station, header line
  // notwithstanding. A returns after B, so it starts a third station.
  EXPECT_EQ(run.first, "A: 1 2\nB: 3 4\nA: 5\n");
  EXPECT_EQ(run.result.stations, 3u);
}

// The row orders that tools leave, each with the warnings it must give and
// the stations it reads as, consecutive or gathered (--group-by station).
TEST(Pipeline, WarnsOfRowsOutOfOrderAndGathersThemOnRequest) {
  struct Case {
    const char* name;
    std::string csv;
    const char* consecutive;  // stations without gathering
    const char* gathered;
    const char* warnings;
    const char* gatheredWarnings;
  };
  const Case kCases[] = {
      {"sorted by year, then station (pandas sort_values)",
       kHeader + Row("A", 1971) + Row("B", 1971) + Row("A", 1972) + Row("B", 1972) + Row("A", 1973),
       "A: 1971\nB: 1971\nA: 1972\nB: 1972\nA: 1973\n", "A: 1971 1972 1973\nB: 1971 1972\n",
       "in.csv:4: warning: station 'A' comes back after station 'B' (from line 3) and is read as "
       "another station; sort the rows by station, or use --group-by station\n"
       "in.csv:5: warning: station 'B' comes back after station 'A' (from line 4) and is read as "
       "another station; sort the rows by station, or use --group-by station\n",
       ""},
      {"years descending",
       kHeader + Row("A", 1973) + Row("A", 1972) + Row("A", 1971) + Row("B", 1950),
       "A: 1973 1972 1971\nB: 1950\n", "A: 1971 1972 1973\nB: 1950\n",
       "in.csv:3: warning: station 'A': year 1972 after year 1973 (line 2); the years are "
       "simulated in input order\n",
       ""},
      {"a repeated year, kept in place when gathered",
       kHeader + Row("A", 1971) + Row("A", 1972) + Row("A", 1971) + Row("A", 1972),
       "A: 1971 1972 1971 1972\n", "A: 1971 1971 1972 1972\n",
       "in.csv:4: warning: station 'A': year 1971 after year 1972 (line 3); the years are "
       "simulated in input order\n",
       "in.csv:4: warning: station 'A': year 1971 repeated (line 2)\n"},
      {"in order", kHeader + Row("A", 1) + Row("A", 2) + Row("B", 1), "A: 1 2\nB: 1\n",
       "A: 1 2\nB: 1\n", "", ""},
  };
  for (const Case& c : kCases) {
    for (const bool gather : {false, true}) {
      // Made anew for each pass, so that only groupByStation differs between the two runs of a
      // case.
      PipelineSettings settings;
      settings.threads = 3;
      settings.groupByStation = gather;
      const PipelineRun run = RunOn({{"in.csv", c.csv}}, {"in.csv"}, settings);
      EXPECT_EQ(run.result.status, PipelineStatus::Done) << c.name;
      EXPECT_EQ(run.first, gather ? c.gathered : c.consecutive) << c.name << " " << gather;
      EXPECT_EQ(run.messages, gather ? c.gatheredWarnings : c.warnings) << c.name << " " << gather;
    }
  }
}

TEST(Pipeline, WarnsOncePerStationAndNamesTheFileOfAnEarlierLine) {
  const std::map<std::string, std::string> files = {
      {"a.csv", kHeader + Row("A", 1) + Row("B", 1) + Row("A", 2) + Row("B", 2) + Row("A", 3)},
      {"b.csv", kHeader + Row("C", 1) + Row("B", 3) + Row("C", 0) + Row("C", 0)},
  };
  PipelineSettings settings;
  const PipelineRun run = RunOn(files, {"a.csv", "b.csv"}, settings);
  // The return of A on a.csv:6 and of B on b.csv:3 are silent, since both were already warned of.
  // C gets two lines because a return and a repeated year are different warnings.
  EXPECT_EQ(run.messages,
            "a.csv:4: warning: station 'A' comes back after station 'B' (from line 3) and is "
            "read as another station; sort the rows by station, or use --group-by station\n"
            "a.csv:5: warning: station 'B' comes back after station 'A' (from line 4) and is "
            "read as another station; sort the rows by station, or use --group-by station\n"
            "b.csv:4: warning: station 'C' comes back after station 'B' (from line 3) and is "
            "read as another station; sort the rows by station, or use --group-by station\n"
            "b.csv:5: warning: station 'C': year 0 repeated (line 4)\n");
  // The runs are A, B, A, B, A in the first file and C, B, C in the second, where the two rows of
  // year 0 form one station.
  EXPECT_EQ(run.result.stations, 8u);

  settings.groupByStation = true;
  const PipelineRun gathered = RunOn(files, {"a.csv", "b.csv"}, settings);
  // Gathering reaches across files and sorts by year, so year 0 of C comes before year 1 although
  // it was read later.
  EXPECT_EQ(gathered.first, "A: 1 2 3\nB: 1 2 3\nC: 0 0 1\n");
  EXPECT_EQ(gathered.messages, "b.csv:5: warning: station 'C': year 0 repeated (line 4)\n");
  EXPECT_EQ(gathered.result.stations, 3u);
  EXPECT_EQ(gathered.result.yearsSimulated, 9u);

  const PipelineRun across =
      RunOn({{"a.csv", kHeader + Row("A", 1) + Row("B", 1)}, {"b.csv", kHeader + Row("A", 2)}},
            {"a.csv", "b.csv"}, PipelineSettings{});
  // The earlier line is in another file, so it is given as a.csv:3 and not as a bare line number.
  EXPECT_EQ(across.messages,
            "b.csv:2: warning: station 'A' comes back after station 'B' (from a.csv:3) and is "
            "read as another station; sort the rows by station, or use --group-by station\n");
}

TEST(Pipeline, ReportsBadRecordsInInputOrder) {
  const Generated g = Generate(30);
  const PipelineRun run = RunOn({{"in.csv", g.csv}}, {"in.csv"}, PipelineSettings{4, 0, false});
  EXPECT_EQ(run.messages, g.messages);
  // Bad rows follow stations 6, 13, 20 and 27.
  EXPECT_EQ(run.result.recordsSkipped, 4u);
}

TEST(Pipeline, StrictStopsAtTheFirstBadRecord) {
  const Generated g = Generate(100);
  const PipelineRun run = RunOn({{"in.csv", g.csv}}, {"in.csv"}, PipelineSettings{4, 0, true});
  EXPECT_EQ(run.result.status, PipelineStatus::BadRecord);
  // Cuts the expected messages after the first newline, which must be kept: the run may report one
  // bad record and no later one, even with four threads.
  EXPECT_EQ(run.messages, g.messages.substr(0, g.messages.find('\n') + 1));
  EXPECT_EQ(run.result.recordsSkipped, 1u);
}

TEST(Pipeline, StopsOnAFailedWriteOrAFailedInput) {
  const Generated g = Generate(300);
  FailingOutput failing(5);
  // Three stations in flight and small batches keep the reader close behind the writer. The sixth
  // write then fails while much of the input is still unread, which the check on recordsRead
  // needs.
  PipelineSettings oneStationAtATime{4, 3, false};
  oneStationAtATime.batchYears = 1;
  const PipelineRun write = RunOn({{"in.csv", g.csv}}, {"in.csv"}, oneStationAtATime, &failing);
  EXPECT_EQ(write.result.status, PipelineStatus::OutputFailed);
  EXPECT_EQ(write.result.message, "cannot write out.csv: No space left on device");
  EXPECT_LT(write.result.recordsRead, g.records);  // reading stopped early

  // The good first file makes the failure come in the middle of a run, when work has already been
  // handed out.
  const PipelineRun read =
      RunOn({{"in.csv", g.csv}}, {"in.csv", "missing.csv"}, PipelineSettings{4, 0, false});
  EXPECT_EQ(read.result.status, PipelineStatus::InputFailed);
  EXPECT_EQ(read.result.message, "cannot open missing.csv: No such file or directory");

  const PipelineRun header = RunOn({{"in.csv", g.csv}, {"bad.csv", "station,year,t01\n"}},
                                   {"in.csv", "bad.csv"}, PipelineSettings{4, 0, false});
  EXPECT_EQ(header.result.status, PipelineStatus::BadHeader);
  // rfind from position 0 tests for a prefix. The header lacks more columns than latitude, and the
  // rest of the message is left open.
  EXPECT_EQ(header.result.message.rfind("bad.csv:1: missing required columns: latitude", 0), 0u)
      << header.result.message;
}

// Stations named R0, R1, ...; the report of station `failAt` cannot be made.
StationOutput ReportWork(const Station& station, std::uint64_t failAt) {
  StationOutput output;
  output.years = station.name + "\n";
  if (station.sequence == failAt) {
    output.reportFailure = "station " + station.name + ": no room";
  } else {
    output.reportPages = "\fpage of " + station.name + "\n";
  }
  return output;
}

TEST(Pipeline, AStationWithoutItsReportEndsTheRunAfterTheReportsBeforeIt) {
  std::string csv = kHeader;
  for (int s = 0; s < 40; ++s) csv += Row(std::string("R").append(std::to_string(s)), 1900);
  std::string pagesBefore;
  // Covers R0 to R22, the stations before the failing sequence number 23. Pages of R24 and later
  // must not appear, even if their workers finished first.
  for (int s = 0; s < 23; ++s) pagesBefore += "\fpage of R" + std::to_string(s) + "\n";
  // The report must end at the same station for each batch size; 256 is more than the 40 years of
  // the whole input.
  for (const std::size_t batchYears : {std::size_t{1}, std::size_t{5}, std::size_t{256}}) {
    // Each pass needs a new input, as the run before has read its own.
    smr::input::ClimateInput input = InputOf({{"in.csv", csv}}, {"in.csv"});
    StringOutput years, report;
    PipelineOutputs outputs;
    outputs.tables = {{OutputKind::Years, &years}};
    outputs.report = &report;
    std::ostringstream messages;
    Reporter reporter(messages, false);
    PipelineSettings settings{4, 0, false};
    settings.batchYears = batchYears;
    const PipelineResult result = RunPipeline(
        input, [](const Station& s) { return ReportWork(s, 23); }, outputs, settings, reporter);
    EXPECT_EQ(result.status, PipelineStatus::ReportFailed) << batchYears;
    EXPECT_EQ(result.message, "station R23: no room") << batchYears;
    EXPECT_EQ(report.text, pagesBefore) << batchYears;
  }
}

TEST(Pipeline, NamesPicturesInInputOrderWhateverTheThreads) {
  // Names that collide once made file names, the later ones with the hash
  // of their whole name.
  const std::map<std::string, std::string> files = {
      {"in.csv", kHeader + Row("A B", 1) + Row("a?b", 2) + Row("A B", 3) + Row("C", 4)}};
  // One thread gives the plain order and three must match it, so a name may not depend on which
  // worker finishes first.
  for (const int threads : {1, 3}) {
    // Declared before the folder so that it is destroyed after it. A new directory for each pass
    // also keeps the first run's files from being seen by the second.
    testing_support::TempDir dir;
    PictureFolder folder(dir.File("pictures"));
    ASSERT_TRUE(folder.Open()) << folder.error();
    smr::input::ClimateInput input = InputOf(files, {"in.csv"});
    StringOutput names;
    PipelineOutputs outputs;
    outputs.tables = {{OutputKind::Years, &names}};
    outputs.pictures = &folder;
    std::ostringstream messages;
    Reporter reporter(messages, false);
    PipelineSettings settings{threads, 0, false};
    settings.batchYears = 1;
    // The file name is already in the station when the work gets it; the work only passes it on,
    // to the table and to the picture.
    const auto work = [](const Station& station) {
      StationOutput output;
      output.years = station.pictureFile + "\n";
      output.pictures.push_back({station.pictureFile, "<svg>" + station.name + "</svg>"});
      return output;
    };
    const PipelineResult result = RunPipeline(input, work, outputs, settings, reporter);
    ASSERT_EQ(result.status, PipelineStatus::Done) << result.message;
    // "A B" takes A_B.svg first. "a?b" would become a_b.svg, which collides when case is ignored,
    // so it gets a hash, and so does the second station named "A B". C collides with nothing and
    // stays plain.
    EXPECT_EQ(names.text, "A_B.svg\na_b-1ab552d1.svg\nA_B-546d26b2.svg\nC.svg\n") << threads;
    EXPECT_FALSE(dir.Exists("pictures/C.svg")) << threads;  // staged until committed
    // Asserted, because the reads below need the files in their final place.
    ASSERT_TRUE(folder.Commit()) << folder.error();
    EXPECT_EQ(dir.Read("pictures/a_b-1ab552d1.svg"), "<svg>a?b</svg>") << threads;
    EXPECT_EQ(dir.Read("pictures/A_B-546d26b2.svg"), "<svg>A B</svg>") << threads;
  }
}

}  // namespace
}  // namespace batch
