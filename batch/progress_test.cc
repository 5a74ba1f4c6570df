#include "batch/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace batch {
namespace {

TEST(Reporter, WithoutProgressWritesOnlyTheMessages) {
  std::ostringstream out;
  {
    Reporter reporter(out, false);
    reporter.CountRecord();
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
  for (int i = 0; i < 3; ++i) reporter.CountRecord();
  reporter.CountStationDone();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // two ticks at least
  reporter.Message("a message");
  reporter.Stop();
  reporter.Stop();                     // stopping twice is harmless
  const std::string text = out.str();  // the ticker has ended: no race
  const std::string line = "\rsmr-batch: 3 records read, 1 stations done, [0-9]+ records/s\033\\[K";
  // The ticker may draw once more between the message and the stop.
  const std::regex expected("(" + line + ")+\r\033\\[Ka message\n((" + line + ")+\r\033\\[K)?");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

}  // namespace
}  // namespace batch
