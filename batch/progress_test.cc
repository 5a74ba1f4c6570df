/*
 * Checks the batch run's progress reporting from the outside: exact text for the pure formatting
 * functions, and captured stream output for the reporter. The reporter tests sleep in real time so
 * that its ticker gets a chance to draw, then match the whole output, by pattern where the rate
 * depends on timing. The input position tests read real temporary files through a descriptor and
 * compare the reported bytes after each read.
 */
#include "batch/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace batch {
namespace {

TEST(Reporter, WithoutProgressWritesOnlyTheMessages) {
  std::ostringstream out;
  {
    // The inner scope destroys the reporter before the output is compared, so anything written
    // while it shuts down would show up too.
    Reporter reporter(out, false);
    reporter.CountRecords(1);
    reporter.Message("in.csv:2: bad year 'x'");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past a tick
    reporter.CountStationDone();
    reporter.Message("second");
  }
  EXPECT_EQ(out.str(), "in.csv:2: bad year 'x'\nsecond\n");
}

TEST(Reporter, ClearsTheProgressLineBeforeEachMessageAndAtTheEnd) {
  std::ostringstream out;
  Reporter reporter(out, true);
  for (int i = 0; i < 3; ++i) reporter.CountRecords(1);
  reporter.CountStationDone();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // two ticks at least
  reporter.Message("a message");
  reporter.Stop();
  reporter.Stop();                     // stopping twice is harmless
  const std::string text = out.str();  // the ticker has ended: no race
  // The rate depends on how long the run has lasted, so any digits pass. \033 puts the escape byte
  // itself into the pattern, while the bracket after it is escaped for the regex.
  const std::string line = "\rsmr-batch: 3 records read, 1 station done, [0-9]+ records/s\033\\[K";
  // The ticker may draw once more between the message and the stop.
  const std::regex expected("(" + line + ")+\r\033\\[Ka message\n((" + line + ")+\r\033\\[K)?");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(Counted, SaysOneInTheSingularAndEveryOtherCountInThePlural) {
  struct Case {
    std::uint64_t count;
    const char* expected;
  };
  // 11 and 21 pin down that the whole count decides, not its last digit.
  const Case kCases[] = {
      {0, "0 records"}, {1, "1 record"}, {2, "2 records"}, {11, "11 records"}, {21, "21 records"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Counted(c.count, "record", "records"), c.expected) << c.count;
  }
}

TEST(ProgressLine, ShowsThePercentageAndTheTimeLeftWhenTheSizeIsKnown) {
  struct Case {
    ProgressCounts counts;
    double seconds;
    const char* expected;
  };
  // A total of 0 leaves out both percentage and time left, even with 5 bytes read. The rate is cut
  // like the percentage: 1 record in 2 s gives 0. The time left scales the elapsed time by unread
  // over read bytes: 1 of 100 bytes in 60 s leaves 60 * 99 = 5940 s, shown as 1:39:00, and 419 of
  // 1000 in 1 s leaves 1.39 s, cut to 0:01.
  const Case kCases[] = {
      {{0, 0, {0, 0}}, 0.0, "smr-batch: 0 records read, 0 stations done, 0 records/s"},
      {{1, 1, {0, 0}}, 2.0, "smr-batch: 1 record read, 1 station done, 0 records/s"},
      {{300, 2, {5, 0}}, 2.0, "smr-batch: 300 records read, 2 stations done, 150 records/s"},
      // Under a second: no estimate yet.
      {{1, 0, {10, 1000}}, 0.5, "smr-batch: 1%, 1 record read, 0 stations done, 2 records/s"},
      {{0, 0, {0, 1000}}, 3.0, "smr-batch: 0%, 0 records read, 0 stations done, 0 records/s"},
      // A quarter in 10 s: 30 s more.
      {{100, 3, {250, 1000}},
       10.0,
       "smr-batch: 25%, 100 records read, 3 stations done, 10 records/s, 0:30 left"},
      {{1000, 9, {419, 1000}},
       1.0,
       "smr-batch: 41%, 1000 records read, 9 stations done, 1000 records/s, 0:01 left"},
      // Cut, not rounded: 100% only at the end.
      {{5, 1, {9999, 10000}},
       100.0,
       "smr-batch: 99%, 5 records read, 1 station done, 0 records/s, 0:00 left"},
      {{5, 1, {10000, 10000}},
       100.0,
       "smr-batch: 100%, 5 records read, 1 station done, 0 records/s, 0:00 left"},
      {{60, 0, {1, 100}},
       60.0,
       "smr-batch: 1%, 60 records read, 0 stations done, 1 records/s, 1:39:00 left"},
      {{60, 0, {1, 4}},
       250.0,
       "smr-batch: 25%, 60 records read, 0 stations done, 0 records/s, 12:30 left"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ProgressLine(c.counts, c.seconds), c.expected) << c.expected;
  }
}

TEST(Reporter, DrawsThePercentageOfItsInputBytes) {
  std::ostringstream out;
  // 3 of 4 bytes is 75%. The pattern below has no time left, which holds only while every drawing
  // falls within the first second.
  Reporter reporter(out, true, [] { return InputBytes{3, 4}; });
  reporter.CountRecords(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // a tick at least
  reporter.Stop();
  const std::regex expected(
      "(\rsmr-batch: 75%, 1 record read, 0 stations done, [0-9]+ records/s\033\\[K)+"
      "\r\033\\[K");
  EXPECT_TRUE(std::regex_match(out.str(), expected)) << out.str();
}

class InputPositionFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char folder[] = "/tmp/input_position_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override {
    // The files go first, since rmdir removes only an empty directory.
    for (const std::string& file : files_) std::remove(file.c_str());
    ::rmdir(folder_.c_str());
  }
  std::string Write(const std::string& name, std::size_t bytes) {
    const std::string path = folder_ + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const std::string text(bytes, 'x');
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    files_.push_back(path);
    return path;
  }
  std::string folder_;
  std::vector<std::string> files_;
};

TEST_F(InputPositionFiles, FollowsTheReadersOffsetThroughTheFilesInTurn) {
  const std::string first = Write("a", 100);
  const std::string second = Write("b", 300);
  InputPosition position({first, second});
  EXPECT_EQ(position.Now().total, 400u);
  EXPECT_EQ(position.Now().read, 0u);
  char buffer[300];
  int fd = ::open(first.c_str(), O_RDONLY);
  position.Opened(fd);
  ASSERT_EQ(::read(fd, buffer, 40), 40);
  EXPECT_EQ(position.Now().read, 40u);
  // Asks for 100 bytes but gets the 60 that remain of the first file, which leaves the offset at
  // its end.
  ASSERT_EQ(::read(fd, buffer, 100), 60);
  ::close(fd);  // the reader is done with it: its offset is still known
  EXPECT_EQ(position.Now().read, 100u);
  fd = ::open(second.c_str(), O_RDONLY);
  position.Opened(fd);
  // The second file is still at offset 0, so the count is the first file's full 100 bytes; the 150
  // read next make it 250.
  EXPECT_EQ(position.Now().read, 100u);
  ASSERT_EQ(::read(fd, buffer, 150), 150);
  EXPECT_EQ(position.Now().read, 250u);
  ::close(fd);
  EXPECT_EQ(position.Now().total, 400u);
}

TEST_F(InputPositionFiles, KnowsNoSizeWhenAnInputIsNotARegularFile) {
  const std::string file = Write("a", 100);
  // Three ways to have no known size: a directory among the inputs, a missing file, and no inputs
  // at all.
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{file, folder_}, {file, folder_ + "/missing"}, {}}) {
    InputPosition position(names);
    const int fd = ::open(file.c_str(), O_RDONLY);
    position.Opened(fd);
    char buffer[10];
    ASSERT_EQ(::read(fd, buffer, 10), 10);
    ::close(fd);
    EXPECT_EQ(position.Now().total, 0u) << names.size();
    // Ten bytes were read through the descriptor, yet the count stays 0 when the total is unknown.
    EXPECT_EQ(position.Now().read, 0u) << names.size();
  }
}

}  // namespace
}  // namespace batch
