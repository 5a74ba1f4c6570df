/*
 * Checks how the WHC column is read and how a station whose rows disagree on it is refused. Each
 * case writes a small CSV file to a temporary directory, runs ReadStations over it and compares a
 * condensed result. Row builds the input lines and ReadWith does the reading. The run's own WHC is
 * fixed at 200, which is what a row without a value counts with.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smr/input.h"
#include "tests/smr_process.h"

namespace smr::input {
namespace {

constexpr const char* kHeader =
    "station,year,latitude,whc,t01,t02,t03,t04,t05,t06,t07,t08,t09,t10,t11,t12,"
    "p01,p02,p03,p04,p05,p06,p07,p08,p09,p10,p11,p12\n";

// Fills the 28 columns of kHeader: four given first, then twelve equal temperatures and twelve
// equal precipitation values, so that WHC is what varies between cases.
std::string Row(const std::string& station, int year, const std::string& whc) {
  std::string row = station + "," + std::to_string(year) + ",40," + whc;
  for (int m = 0; m < 12; ++m) row += ",10";
  for (int m = 0; m < 12; ++m) row += ",50";
  return row + "\n";
}

struct Read {
  std::vector<std::string> names;  // "A:150" for a station with its first row's WHC
  std::vector<std::string> messages;
  std::uint64_t skipped = 0;
};

Read ReadWith(const std::string& rows, bool byStation, bool strict) {
  const testing_support::TempDir dir;
  dir.Write("in.csv", std::string(kHeader) + rows);
  ReadOptions options;
  options.groupByStation = byStation;
  options.strict = strict;
  options.whc = 200.0f;
  const StationsRead read = ReadStations({dir.File("in.csv")}, options);
  Read r;
  // A WHC is cut to a whole number, so 75.5 shows as "75"; "-" marks a first row without its own,
  // even though 200 was used to check it.
  for (const Station& s : read.stations) {
    r.names.push_back(s.name + ":" +
                      (s.facts.front().whc ? std::to_string(static_cast<int>(*s.facts.front().whc))
                                           : std::string("-")));
  }
  // Drops the file name, which changes with the temporary directory. A message without a colon
  // stays whole, as npos + 1 wraps to 0.
  for (const std::string& m : read.messages) r.messages.push_back(m.substr(m.find(':') + 1));
  r.skipped = read.recordsSkipped;
  return r;
}

TEST(StationWhc, EachRowReadsItsOwnOrNoneAndABadOneIsABadRecord) {
  struct Case {
    const char* whc;
    const char* station;  // "A:-": read, without a WHC of its own
    const char* message;  // the bad record's, after its file name
  };
  const Case kCases[] = {
      {"150", "A:150", nullptr},
      {" 75.5 ", "A:75", nullptr},
      {"", "A:-", nullptr},
      {"NA", "A:-", nullptr},
      {"nan", "A:-", nullptr},
      {"NaN", "A:-", nullptr},
      {"0", nullptr, "2: bad whc '0' (mm, above 0)"},
      {"-20", nullptr, "2: bad whc '-20' (mm, above 0)"},
      {"inf", nullptr, "2: bad whc 'inf' (mm, above 0)"},
      {"1e39", nullptr, "2: bad whc '1e39' (mm, above 0)"},  // infinite in single precision
      {"20cm", nullptr, "2: bad whc '20cm' (mm, above 0)"},
  };
  for (const Case& c : kCases) {
    const Read r = ReadWith(Row("A", 1971, c.whc), false, false);
    EXPECT_EQ(r.names, c.station ? std::vector<std::string>{c.station} : std::vector<std::string>{})
        << c.whc;
    EXPECT_EQ(r.messages,
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
        << c.whc;
  }
}

TEST(StationWhc, AStationWhoseRowsDisagreeIsRefusedWhole) {
  const std::string rows = Row("A", 1971, "100") + Row("A", 1972, "") + Row("B", 1971, "") +
                           Row("B", 1972, "200") + Row("C", 1971, "80") + Row("C", 1972, "90") +
                           Row("C", 1973, "70") + Row("D", 1971, "60");
  for (const bool byStation : {false, true}) {
    // A row without a WHC gives the run's: B's rows agree, A's do not.
    const Read r = ReadWith(rows, byStation, false);
    EXPECT_EQ(r.names, (std::vector<std::string>{"B:-", "D:60"})) << byStation;
    ASSERT_EQ(r.messages.size(), 2u) << byStation;
    EXPECT_EQ(r.messages[0],
              "3: station 'A' gives whc 200 here and 100 at line 2; none of its years is "
              "simulated");
    EXPECT_EQ(r.messages[1],
              "7: station 'C' gives whc 90 here and 80 at line 6; none of its years is "
              "simulated");
    EXPECT_EQ(r.skipped, 5u) << byStation;  // A's 2 and C's 3
  }
  // Apart rows of one station are one station with --group-by only.
  const std::string apart = Row("E", 1971, "50") + Row("F", 1971, "") + Row("E", 1972, "60");
  EXPECT_EQ(ReadWith(apart, false, false).names, (std::vector<std::string>{"E:50", "F:-", "E:60"}));
  const Read grouped = ReadWith(apart, true, false);
  EXPECT_EQ(grouped.names, (std::vector<std::string>{"F:-"}));
  EXPECT_EQ(grouped.skipped, 2u);
  // --strict stops at the first row that disagrees.
  const Read strict = ReadWith(rows, false, true);
  EXPECT_EQ(strict.messages.size(), 1u);
  EXPECT_TRUE(strict.names.empty());
}

}  // namespace
}  // namespace smr::input
