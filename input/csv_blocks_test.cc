// CSV cut into blocks of whole records and parsed block by block: the cut
// against the sequential reader's own record ends, and the records of the
// blocks against those of the sequential input.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "input/blocks.h"
#include "input/byte_input.h"
#include "input/csv_input.h"
#include "input/text.h"
#include "smr/input.h"
#include "tests/smr_process.h"

namespace smr::input {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Bytes on one line, for failure messages.
std::string Shown(std::string_view text) {
  return std::string("\"").append(EscapeControls(text)).append("\"");
}

// Where CsvReader ends each record of `text`, bad ones too: the bytes it has
// consumed after each.
std::vector<std::size_t> ReaderEnds(std::string_view text, char separator, std::size_t bound,
                                    std::map<std::string, int>* reasons = nullptr) {
  ByteInput input{std::string(text)};
  CsvReader reader(input, separator, 1, bound);
  CsvRow row;
  std::string reason;
  std::vector<std::size_t> ends;
  for (ReadOutcome read = reader.Next(row, reason); read != ReadOutcome::EndOfInput;
       read = reader.Next(row, reason)) {
    ends.push_back(static_cast<std::size_t>(input.consumed()));
    if (reasons != nullptr && read == ReadOutcome::BadRecord) ++(*reasons)[reason];
  }
  return ends;
}

// The record ends a cut of `unread` may use. At the end: the reader's, and
// the end of the text (of the last record, or of the empty lines after it).
// Otherwise those that stay record ends whatever byte follows: the reader
// looks at most one byte past a record, so one byte of each kind decides.
std::vector<std::size_t> KnownEnds(std::string_view unread, char separator, bool atEnd,
                                   std::size_t bound) {
  if (atEnd) {
    std::vector<std::size_t> ends = ReaderEnds(unread, separator, bound);
    if (!unread.empty() && (ends.empty() || ends.back() != unread.size())) {
      ends.push_back(unread.size());
    }
    return ends;
  }
  std::vector<std::size_t> known;
  bool first = true;
  for (const char next : {'x', separator, '"', '\r', '\n'}) {
    std::vector<std::size_t> ends = ReaderEnds(std::string(unread) + next, separator, bound);
    std::erase_if(ends, [&](std::size_t end) { return end > unread.size(); });
    if (first) {
      known = ends;
      first = false;
      continue;
    }
    std::vector<std::size_t> both;
    std::set_intersection(known.begin(), known.end(), ends.begin(), ends.end(),
                          std::back_inserter(both));
    known = both;
  }
  return known;
}

// The cut as CsvBlockEnd promises it, from the record ends (ascending).
std::size_t CutFrom(const std::vector<std::size_t>& ends, std::size_t size) {
  std::size_t cut = kNone;
  for (const std::size_t end : ends) {
    if (end > size) return cut != kNone ? cut : end;
    cut = end;
  }
  return cut;
}

TEST(CsvBlockEnd, CutsAfterWholeRecords) {
  struct Case {
    const char* name;
    std::string unread;
    std::size_t size;
    bool atEnd;
    std::size_t cut;
    std::size_t bound = CsvReader::kMaxRecordBytes;
  };
  const Case kCases[] = {
      {"the records within the size", "a\nb\nc\n", 5, false, 4},
      {"all of them", "a\nb\nc\n", 6, false, 6},
      {"one record longer than the size", "abc\nd\n", 1, false, 4},
      {"a line end inside quotes", "\"x\ny\"\nz\n", 3, false, 6},
      {"a doubled quote", "\"x\"\"\ny\"\n", 0, false, 8},
      {"CR alone", "a\rb\r", 3, false, 2},
      {"a CR at the end may have its LF next", "a\r", 5, false, kNone},
      {"a CR at the end of the input", "a\r", 5, true, 2},
      {"CR LF never split", "a\r\nb\n", 2, false, 3},
      {"empty lines go with the record after them", "\n\r\n\ra\n", 1, false, 6},
      {"and at the end with the last", "a\n\n\n", 10, true, 4},
      {"but not before the end", "a\n\n\n", 10, false, 2},
      {"no final line end", "a\nb", 10, false, 2},
      {"no final line end at the end", "a\nb", 10, true, 3},
      {"an open quote", "a\n\"b\nc\n", 100, false, 2},
      {"an open quote at the end: the rest", "a\n\"b\nc\n", 100, true, 7},
      {"text after a quote: the rest of its line, its quotes text", "\"a\"b,\"c\nd\"\ne\n", 5,
       false, 8},
      {"and the record after it its own", "\"a\"b,\"c\nd\"\ne\n", 11, false, 11},
      {"a quote inside unquoted text is text", "ab\"c\nd\"\n", 0, false, 5},
      {"past the bound the rest of the line, its quotes text", "ab\"c\nd\"\n", 0, false, 5, 1},
      {"past the bound inside quotes: to the closing quote, then the line end",
       "\"ab\n\"\"c\nd\"x,\"\ne\n", 0, false, 14, 1},
      {"nothing", "", 10, true, kNone},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CsvBlockEnd(c.unread, c.size, ',', c.atEnd, c.bound), c.cut) << c.name;
    // The cut is where the reader itself ends a record.
    EXPECT_EQ(CutFrom(KnownEnds(c.unread, ',', c.atEnd, c.bound), c.size), c.cut) << c.name;
  }
}

// A bad record far longer than the cut's first search windows (256 bytes,
// then twice as many each time): wherever a window ends, on a line end inside
// quotes too, the record ends where the reader ends it.
TEST(CsvBlockEnd, EndsALongBadRecordWhereTheReaderDoesWhereverAWindowEnds) {
  struct Case {
    const char* name;
    std::string start;  // then `lead` bytes, then 60 lines of 38 bytes, then the end
    std::string end;
    std::size_t records;  // as the reader reads them
  };
  const Case kCases[] = {
      // One record to the closing quote's line end, and the next.
      {"past the bound inside quotes", "\"", "\"x,\"y\nnext\n", 2},
      {"past the bound inside quotes, a doubled quote", "\"\"\"", "\"\"\"\nnext\n", 2},
      // A record to each line end: their quotes are text.
      {"past the bound, a quote in an unquoted field", "ab\"", "\"\nnext\n", 62},
      {"text after a closing quote, then an open quote", "\"a\"b,\"", "\nnext\n", 62},
  };
  for (const Case& c : kCases) {
    for (std::size_t lead = 0; lead < 700; ++lead) {
      std::string text = c.start + std::string(lead, 'x');
      for (int i = 0; i < 60; ++i) text += (i % 2 == 0 ? "\n" : "\r\n") + std::string(38, 'y');
      text += c.end;
      const std::vector<std::size_t> ends = ReaderEnds(text, ',', 2);
      ASSERT_EQ(ends.size(), c.records) << c.name << ", " << lead;
      for (const std::size_t size : {std::size_t{0}, text.size() / 2, text.size()}) {
        for (const bool atEnd : {false, true}) {
          EXPECT_EQ(CsvBlockEnd(text, size, ',', atEnd, 2), CutFrom(ends, size))
              << c.name << ", " << lead << ", size " << size;
        }
      }
    }
  }
}

// Random text of the bytes that change the reader's state: quotes alone,
// doubled and around fields, separators, every kind of line end, empty
// lines, text after a closing quote, open quotes; as pieces of records, or
// byte by byte.
std::string RandomCsv(std::mt19937& random, char separator) {
  const std::string s(1, separator);
  const std::string kPieces[] = {"\"",   "\"\"", s,    s,      "\r",       "\n",
                                 "\r\n", "a",    "bc", "\n\n", "\"q\"",    "\"x" + s + "\ny\"",
                                 ",",    ";",    "\t", "\r\r", "\"\r\n\"", "\"z\"w"};
  const char kBytes[] = {'"', '"', '"', separator, separator, 'a', 'a', '\n', '\r', ','};
  std::uniform_int_distribution<std::size_t> count(0, 20);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<std::size_t> byte(0, std::size(kBytes) - 1);
  std::string text;
  const bool bytes = random() % 2 == 0;
  for (std::size_t n = count(random) * (bytes ? 2 : 1); n > 0; --n) {
    if (bytes) {
      text += kBytes[byte(random)];
    } else {
      text += kPieces[piece(random)];
    }
  }
  return text;
}

TEST(CsvBlockEnd, CutsWhereTheReaderEndsARecordForEveryPrefixAndSize) {
  std::mt19937 random(7);
  constexpr char kSeparators[] = {',', ';', '\t'};
  std::map<std::string, int> reasons;
  for (int t = 0; t < 1500; ++t) {
    const char separator = kSeparators[t % 3];
    const std::string text = RandomCsv(random, separator);
    // The bound met at every byte of a short record, and never.
    for (std::size_t bound = 1; bound <= 13; ++bound) {
      if (bound == 13) bound = CsvReader::kMaxRecordBytes;
      ReaderEnds(text, separator, bound, &reasons);
      for (std::size_t length = 0; length <= text.size(); ++length) {
        const std::string_view unread = std::string_view(text).substr(0, length);
        for (const bool atEnd : {false, true}) {
          const std::vector<std::size_t> ends = KnownEnds(unread, separator, atEnd, bound);
          for (std::size_t size = 0; size <= length + 1; ++size) {
            ASSERT_EQ(CsvBlockEnd(unread, size, separator, atEnd, bound), CutFrom(ends, size))
                << Shown(unread) << " size " << size << (atEnd ? " at the end" : "") << " bound "
                << bound << " separator " << Shown(std::string(1, separator));
          }
        }
      }
    }
  }
  // The texts met every kind of bad record, and many of each.
  for (const char* reason : {"unterminated quoted field", "text after the closing quote of field 1",
                             "text after the closing quote of field 2",
                             "record longer than 1 bytes", "record longer than 12 bytes"}) {
    EXPECT_GT(reasons[reason], 50) << reason;
  }
}

const ByteInput::BlockCut kCsvCut = [](std::string_view unread, std::size_t size, bool atEnd) {
  return CsvBlockEnd(unread, size, ',', atEnd);
};

// The blocks of `input` as ReadBlock cuts them for CSV.
std::vector<std::string> ReadBlocks(ByteInput& input, std::size_t size, std::size_t limit) {
  std::vector<std::string> blocks;
  std::string block;
  while (input.ReadBlock(block, size, limit, kCsvCut)) blocks.push_back(block);
  return blocks;
}

TEST(ByteInputReadBlock, CutsCsvAfterTheRecordsThatFitTheSize) {
  // Records with line ends inside quotes of every kind, empty lines and
  // bad records, some far longer than the smaller sizes.
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += std::to_string(i) + ",\"a\nb\",x" + std::string(static_cast<std::size_t>(i % 7), 'y');
    text += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n";
    if (i % 11 == 0)
      text += "\"q\r\n\"\"\r\n\"" + std::string(static_cast<std::size_t>(i), 'z') + "\n";
    if (i % 13 == 0) text += "\n\r\n\"bad\"x,\"\n\"\n";
  }
  text += "last,\"no line end\"";
  std::vector<std::size_t> ends = ReaderEnds(text, ',', CsvReader::kMaxRecordBytes);
  ASSERT_EQ(ends.back(), text.size());
  for (const std::size_t size : std::initializer_list<std::size_t>{1, 7, 100, 1000}) {
    ByteInput input(text);
    std::size_t start = 0;
    for (const std::string& block : ReadBlocks(input, size, 1 << 20)) {
      ASSERT_EQ(block, text.substr(start, block.size())) << size;
      const std::size_t end = start + block.size();
      const auto at = std::lower_bound(ends.begin(), ends.end(), end);
      ASSERT_TRUE(at != ends.end() && *at == end) << size << ": no record ends at " << end;
      if (block.size() > size) {
        // One record, longer than the size.
        ASSERT_TRUE(at == ends.begin() || *std::prev(at) <= start) << size << " at " << start;
      } else {
        // As many records as fit.
        ASSERT_TRUE(std::next(at) == ends.end() || *std::next(at) > start + size)
            << size << " at " << start;
      }
      start = end;
    }
    EXPECT_EQ(start, text.size()) << size;
  }
}

TEST(ByteInputReadBlock, RefusesACsvRecordLongerThanTheLimitConsumingNothing) {
  ByteInput input("\"a\nb\nc\"\nd\n");
  std::string block;
  EXPECT_FALSE(input.ReadBlock(block, 1, 7, kCsvCut));  // a record of 8 bytes
  EXPECT_EQ(input.consumed(), 0u);
  EXPECT_TRUE(input.ReadBlock(block, 1, 8, kCsvCut));
  EXPECT_EQ(block, "\"a\nb\nc\"\n");
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    ASSERT_GT(wrote, 0);
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

TEST(ByteInputReadBlock, TakesTheCsvRecordsAPipeHoldsAndWaitsForTheRest) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ByteInput input(fds[0], true);
  std::promise<void> taken;
  // Every write here, so that a reader waiting when it should not gets the
  // later bytes in its block, and fails, rather than waits for ever.
  std::thread writer([&, seen = taken.get_future()] {
    WriteAll(fds[1], "\"a\nb\",1\n\"c\nd");
    seen.wait_for(std::chrono::seconds(5));
    WriteAll(fds[1], "\"\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    WriteAll(fds[1], "\n");
    ::close(fds[1]);
  });
  std::string block;
  EXPECT_TRUE(input.ReadBlock(block, 1000, 1 << 20, kCsvCut));
  EXPECT_EQ(block, "\"a\nb\",1\n");  // not waiting for 1000 bytes
  EXPECT_FALSE(input.WouldWait());   // a line has ended, but inside quotes
  EXPECT_TRUE(input.WouldWait(kCsvCut));
  taken.set_value();
  // The CR may be the first of a CR LF: the record ends with the next byte.
  EXPECT_TRUE(input.ReadBlock(block, 1000, 1 << 20, kCsvCut));
  EXPECT_EQ(block, "\"c\nd\"\r\n");
  EXPECT_FALSE(input.ReadBlock(block, 1000, 1 << 20, kCsvCut));
  writer.join();
  EXPECT_FALSE(input.failed());
}

TEST(ByteInputReadBlock, AfterAReadErrorTakesNoRecordWithoutItsLineEnd) {
  const ByteInput::BlockCut kLines;  // the default: lines
  for (const ByteInput::BlockCut* cut : {&kLines, &kCsvCut}) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // A read that finds nothing fails once the time is out.
    const timeval timeout{0, 50000};
    ASSERT_EQ(::setsockopt(fds[0], SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout), 0);
    ByteInput input(fds[0], true);
    WriteAll(fds[1], "a,b\nc,d");
    std::string block;
    ASSERT_TRUE(input.ReadBlock(block, 100, 1000, *cut));
    EXPECT_EQ(block, "a,b\n");
    EXPECT_FALSE(input.ReadBlock(block, 100, 1000, *cut));
    EXPECT_TRUE(input.failed());
    ::close(fds[1]);
  }
}

// The events of one CSV file as text: ClimateInput's, or those of its blocks.
std::string RecordEvent(const InputRecord& record, std::int64_t line) {
  return "record " + std::to_string(line) + " " + record.stationKey + "|" + record.stationName +
         "|" + std::to_string(record.year.year) + " " +
         (record.year.latitude.hemisphere == Hemisphere::South ? 'S' : 'N') +
         std::to_string(record.year.latitude.degrees) + " " +
         std::to_string(record.facts.latitude) + " " + std::to_string(record.year.temperature[11]);
}

std::vector<std::string> SequentialEvents(const std::string& text) {
  const InputOpener opener = [&](const std::string&, std::string&) {
    return std::make_unique<ByteInput>(text);
  };
  ClimateInput input({"in.csv"}, InputFormat::Csv, opener, ',');
  std::vector<std::string> events;
  InputRecord record;
  while (true) {
    const InputEvent event = input.Next(record);
    switch (event.outcome) {
      case ReadOutcome::Record:
        events.push_back(RecordEvent(record, record.line));
        continue;
      case ReadOutcome::BadRecord:
        events.push_back("bad " + event.message);
        continue;
      case ReadOutcome::EndOfInput:
        if (event.failed()) events.push_back("fatal " + event.message);
        return events;
    }
  }
}

class EventSink : public BlockSink {
 public:
  EventSink(std::vector<std::string>& events, std::int64_t firstLine)
      : events_(events), firstLine_(firstLine) {}
  void Record(InputRecord& record, std::int64_t line) override {
    events_.push_back(RecordEvent(record, firstLine_ + line));
  }
  void Bad(std::string_view reason, std::int64_t line, std::int64_t lastLine) override {
    const std::int64_t first = firstLine_ + line, last = firstLine_ + lastLine;
    if (last == first) {
      events_.push_back("bad in.csv:" + std::to_string(first) + ": " + std::string(reason));
    } else {
      events_.push_back("bad in.csv:" + std::to_string(first) + "-" + std::to_string(last) + ": " +
                        std::string(reason) + " (" + std::to_string(last - first + 1) +
                        " lines skipped as one record)");
    }
  }

 private:
  std::vector<std::string>& events_;
  std::int64_t firstLine_;
};

// The header read as the input reads it, then `blocks` of the rest (given
// the input after the header) parsed one by one.
template <typename Blocks>
std::vector<std::string> BlockEvents(ByteInput& bytes, Blocks blocks) {
  CsvReader header(bytes, ',');
  CsvRow row;
  std::string reason;
  CsvSchema schema;
  std::string error;
  EXPECT_EQ(header.Next(row, reason), ReadOutcome::Record);
  EXPECT_TRUE(ParseCsvHeader(row.fields, schema, error)) << error;
  std::vector<std::string> events;
  std::int64_t line = header.line();
  for (const std::string& block : blocks(bytes)) {
    EventSink sink(events, line);
    line += ParseCsvBlock(block, schema, DialectOf(','), sink);
  }
  return events;
}

// Blocks cut from `rest` by CsvBlockEnd as a reader that holds `window`
// bytes at a time sees it, twice as many when no record ends within them.
std::vector<std::string> CutBlocks(std::string_view rest, std::size_t size, std::size_t window) {
  std::vector<std::string> blocks;
  std::size_t held = window;
  while (!rest.empty()) {
    const bool atEnd = held >= rest.size();
    const std::size_t cut = CsvBlockEnd(rest.substr(0, held), size, ',', atEnd);
    if (cut == kNone) {
      EXPECT_FALSE(atEnd);
      if (atEnd) break;
      held *= 2;
      continue;
    }
    blocks.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
    held = window;
  }
  return blocks;
}

// station,year,latitude,t01..t12,p01..p12 and one row of it.
std::string Header(const std::string& eol) {
  std::string header = "station,year,latitude";
  for (const char* kind : {"t", "p"}) {
    for (int m = 1; m <= 12; ++m)
      header.append(",").append(kind).append(m < 10 ? "0" : "").append(std::to_string(m));
  }
  return header + eol;
}
std::string Row(const std::string& station, int year, const std::string& t01 = "1.5",
                const std::string& p01 = "20") {
  std::string row = station + "," + std::to_string(year) + ",-40.5," + t01;
  for (int m = 2; m <= 12; ++m) row.append(",").append(std::to_string(m)).append(".5");
  row += "," + p01;
  for (int m = 2; m <= 12; ++m) row.append(",").append(std::to_string(10 * m));
  return row;
}

// A CSV file with every kind of record a block may start or end with, its
// line ends `eol` (those inside quotes too); with `huge`, a record past the
// bound, itself holding line ends.
std::string Fixture(const std::string& eol, bool huge) {
  std::string text = Header(eol);
  for (int i = 0; i < 40; ++i) {
    const int year = 1950 + i;
    text += Row("A", year) + eol;
    text += Row("\"Two" + eol + "lines, B\"", year) + eol;
    if (i % 3 == 0) text += eol + eol;
    text += Row("\"C\"x", year) + eol;                         // text after the closing quote
    text += "D," + std::to_string(year) + eol;                 // too few fields
    text += Row("E", year, "abc") + eol;                       // not a number
    text += Row("F", year, "1.5", "-99.9") + eol;              // a missing value
    text += "\"G\",\"" + std::to_string(year) + "\",\"-10\"";  // quoted as some tools write
    for (int m = 0; m < 24; ++m) text += ",\"" + std::to_string(m) + "\"";
    text += eol;
    if (huge && i == 20) {
      std::string field(CsvReader::kMaxRecordBytes + 10, 'x');
      for (std::size_t at = 1000; at < field.size(); at += 100000)
        field.replace(at, eol.size(), eol);
      text += Row("\"" + field + "\"", year) + eol;
    }
  }
  // An open quote takes the rest of the file.
  return text + Row("H", 1999) + eol + "\"I\",\"never closed" + eol + Row("J", 2000) + eol;
}

TEST(ParseCsvBlock, GivesTheEventsOfTheSequentialInputWhereverTheBlocksAreCut) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case kCases[] = {
      {"LF", Fixture("\n", false)},
      {"CR LF", Fixture("\r\n", false)},
      {"CR alone", Fixture("\r", false)},
      {"CR LF with a record past the bound", Fixture("\r\n", true)},
      {"CR alone with a record past the bound", Fixture("\r", true)},
      {"no final line end", Header("\n") + Row("A", 1) + "\n" + Row("\"B\"", 2)},
      {"empty lines at the end", Header("\r") + Row("A", 1) + "\r\r\r"},
  };
  for (const Case& c : kCases) {
    const std::vector<std::string> sequential = SequentialEvents(c.text);
    for (const std::size_t size : std::initializer_list<std::size_t>{1, 7, 100, 1000, 1 << 16}) {
      for (const std::size_t window : {std::size_t{1}, size, std::size_t{1} << 20}) {
        ByteInput bytes(c.text);
        const std::vector<std::string> events = BlockEvents(bytes, [&](ByteInput& rest) {
          return CutBlocks(c.text.substr(static_cast<std::size_t>(rest.consumed())), size, window);
        });
        ASSERT_EQ(events, sequential) << c.name << ", size " << size << ", window " << window;
      }
      ByteInput bytes(c.text);
      const std::vector<std::string> read =
          BlockEvents(bytes, [&](ByteInput& rest) { return ReadBlocks(rest, size, 1 << 22); });
      ASSERT_EQ(read, sequential) << c.name << ", read in blocks of " << size;
    }
  }
  // What the sequential input gives, so that the cases hold what they say.
  const std::vector<std::string> huge = SequentialEvents(Fixture("\r", true));
  for (const char* event :
       {"bad in.csv:7: text after the closing quote of field 1",
        "bad in.csv:8: 2 fields where the header has 27", "bad in.csv:9: bad number in t01: 'abc'",
        "bad in.csv:10: precipitation of January is negative (-99.9), a missing value?",
        "bad in.csv:184-195: record longer than 1 MiB (12 lines skipped as one record)"}) {
    EXPECT_NE(std::find(huge.begin(), huge.end(), event), huge.end()) << event;
  }
  // After the record past the bound and its 11 line ends, the lines go on.
  EXPECT_EQ(huge.end()[-2].substr(0, 13), "record 362 H|");
  EXPECT_EQ(huge.back(),
            "bad in.csv:363-364: unterminated quoted field (2 lines skipped as one record)");
}

// From a file, whose bytes come in chunks: blocks end where the chunk read
// so far holds no known record end too.
TEST(ParseCsvBlock, GivesTheSequentialEventsForAFileReadInBlocks) {
  testing_support::TempDir dir;
  const std::string text = Fixture("\r\n", true);
  dir.Write("in.csv", text);
  const std::vector<std::string> sequential = SequentialEvents(text);
  for (const std::size_t size : std::initializer_list<std::size_t>{100, 1 << 16}) {
    std::string error;
    const std::unique_ptr<ByteInput> file = ByteInput::OpenFile(dir.File("in.csv"), error);
    ASSERT_NE(file, nullptr) << error;
    const std::vector<std::string> events =
        BlockEvents(*file, [&](ByteInput& rest) { return ReadBlocks(rest, size, 1 << 22); });
    EXPECT_EQ(events, sequential) << size;
  }
}

}  // namespace
}  // namespace smr::input
