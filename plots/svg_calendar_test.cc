#include "plots/svg_calendar.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "plots/test_fixtures.h"
#include "tests/smr_process.h"

namespace plots {
namespace {

constexpr const char* kXmllint = "/usr/bin/xmllint";

std::string Attribute(const std::string& element, const std::string& name) {
  const std::regex pattern(" " + name + "=\"([^\"]*)\"");
  std::smatch match;
  return std::regex_search(element, match, pattern) ? match[1].str() : std::string();
}

// The text of the year's <g> group, empty when there is none.
std::string YearGroup(const std::string& svg, int year) {
  const std::string open = "<g data-year=\"" + std::to_string(year) + "\">";
  const std::size_t begin = svg.find(open);
  if (begin == std::string::npos) return {};
  return svg.substr(begin, svg.find("</g>", begin) - begin);
}

struct Cell {
  int day = 0, days = 0;
  double x = 0, width = 0;
  std::string fill;
};

std::vector<Cell> DayCells(const std::string& group) {
  std::vector<Cell> cells;
  const std::regex rect("<rect [^>]*data-day=[^>]*>");
  for (auto it = std::sregex_iterator(group.begin(), group.end(), rect);
       it != std::sregex_iterator(); ++it) {
    const std::string element = it->str();
    cells.push_back({std::stoi(Attribute(element, "data-day")),
                     std::stoi(Attribute(element, "data-days")), std::stod(Attribute(element, "x")),
                     std::stod(Attribute(element, "width")), Attribute(element, "fill")});
  }
  return cells;
}

// A year whose calendar shows the runs the drawing must get right: single
// days, runs across a month end, all three states and a code outside them.
smr::YearResult PatternYear(std::int16_t year) {
  smr::YearResult y;
  y.record.stationName = "PATTERN         ";
  y.record.year = year;
  const auto state = [](int code) { return static_cast<smr::McsState>(code); };
  for (std::size_t d = 0; d < 360; ++d) y.calendar[d] = state(3);
  for (std::size_t d = 0; d < 30; ++d) y.calendar[d] = state(1 + static_cast<int>(d % 3));
  for (std::size_t d = 50; d < 75; ++d)
    y.calendar[d] = state(1);  // day 51 to 75, across a month end
  y.calendar[359] = state(2);
  y.calendar[200] = state(0);  // no state
  return y;
}

void ExpectWellFormed(const std::string& svg, const std::string& label) {
  testing_support::TempDir dir;
  dir.Write("picture.svg", svg);
  const testing_support::ProcessResult lint =
      testing_support::RunProgram(kXmllint, {"--noout", "--nonet", "picture.svg"}, dir.path(), "");
  EXPECT_EQ(lint.exitStatus, 0) << label << ": " << lint.errors;
  EXPECT_EQ(lint.errors, "") << label;
}

TEST(StationSvg, IsWellFormedXmlWhateverTheName) {
  ASSERT_FALSE(testing_support::ReadFile(kXmllint).empty())
      << "xmllint is missing: install the Debian package libxml2-utils (scripts/setup.sh does)";
  struct Case {
    const char* label;
    smr::StationResult station;
  };
  smr::StationResult hostile = ExampleStation("<script>&\"'\x01\xFF", 3, 1970);
  smr::StationResult patterned;
  patterned.years = {PatternYear(71)};
  const Case kCases[] = {
      {"hostile texts", hostile},
      {"thirty years", ExampleStation("LONG", 30, 1951)},
      {"codes outside 1..3", patterned},
      {"no years", smr::StationResult{}},
  };
  for (const Case& c : kCases) ExpectWellFormed(StationSvg(c.station), c.label);
}

TEST(StationSvg, DayCellsFollowTheCalendar) {
  smr::StationResult station = ExampleStation("RIVERSIDE", 4, 1961);
  station.years.push_back(PatternYear(1965));
  const std::string svg = StationSvg(station);
  const std::set<std::string> colours = {std::string(StateColour(0)), std::string(StateColour(1)),
                                         std::string(StateColour(2)), std::string(StateColour(3))};
  ASSERT_EQ(colours.size(), 4u) << "every state needs its own colour";
  for (const smr::YearResult& year : station.years) {
    const std::string group = YearGroup(svg, year.record.year);
    ASSERT_FALSE(group.empty()) << year.record.year;
    std::vector<std::string> drawn(360);
    double lastRight = 0;
    for (const Cell& cell : DayCells(group)) {
      ASSERT_GE(cell.day, 1);
      ASSERT_LE(cell.day + cell.days - 1, 360);
      EXPECT_EQ((cell.day - 1) / 30, (cell.day + cell.days - 2) / 30)
          << year.record.year << ": run from day " << cell.day << " crosses a month end";
      EXPECT_GE(cell.x, lastRight) << year.record.year << " day " << cell.day;
      EXPECT_DOUBLE_EQ(cell.width, 2.0 * cell.days) << year.record.year << " day " << cell.day;
      lastRight = cell.x + cell.width;
      for (int d = cell.day; d < cell.day + cell.days; ++d) {
        EXPECT_EQ(drawn[static_cast<std::size_t>(d - 1)], "") << "day " << d << " drawn twice";
        drawn[static_cast<std::size_t>(d - 1)] = cell.fill;
      }
    }
    for (std::size_t d = 0; d < 360; ++d)
      EXPECT_EQ(drawn[d], StateColour(static_cast<std::int16_t>(year.calendar[d])))
          << year.record.year << " day " << d + 1;
  }
  // Months sit in order with a gap between them, so day 31 lies right of day 30.
  const std::vector<Cell> pattern = DayCells(YearGroup(svg, 1965));
  ASSERT_GE(pattern.size(), 31u);
  EXPECT_EQ(pattern[29].day, 30);
  EXPECT_GT(pattern[30].x, pattern[29].x + pattern[29].width);
}

TEST(StationSvg, TitleShowsTheWholeIdAndTheCoordinatesGiven) {
  const smr::StationResult station = ExampleStation("LOWLAND FOREST", 1, 1971, 'S');
  struct Case {
    StationFacts facts;
    const char* heading;
  };
  const Case kCases[] = {
      {{"USW00094846", 25.995, -80.3}, ">USW00094846 · 25.995° N 80.3° W · 1971 (1 year) "},
      {{"", -33.5, std::nullopt}, ">33.5° S · 1971 (1 year) "},
      {{"72530", 0.0, 1.5}, ">72530 · 0° N 1.5° E · 1971 (1 year) "},
  };
  for (const Case& c : kCases) {
    const std::string svg = StationSvg(station, &c.facts);
    EXPECT_NE(svg.find(c.heading), std::string::npos) << c.heading;
    EXPECT_NE(svg.find("<title>LOWLAND FOREST — " + std::string(c.heading + 1)), std::string::npos)
        << c.heading;
  }
}

TEST(StationSvg, TitleAndRowLabels) {
  smr::StationResult station = ExampleStation("LOWLAND FOREST", 3, 1971, 'S');
  station.stationRegime = smr::MoistureRegime::Ustic;
  station.years[0].moistureRegime = smr::MoistureRegime::Udic;
  station.years[0].temperatureRegime = {smr::TemperatureClass::Mesic, true};
  const std::string svg = StationSvg(station);
  EXPECT_NE(svg.find(">LOWLAND FOREST</text>"), std::string::npos);
  EXPECT_NE(svg.find(">38°45′ S · 1971–1973 (3 years) "
                     "· station moisture regime USTIC</text>"),
            std::string::npos);
  const std::string first = YearGroup(svg, 1971);
  EXPECT_NE(first.find(">1971</text>"), std::string::npos);
  EXPECT_NE(first.find(">UDIC</text>"), std::string::npos);
  EXPECT_NE(first.find(">ISO MESIC</text>"), std::string::npos);
  EXPECT_EQ(svg.find("no state"), std::string::npos) << "legend entry without such days";
}

TEST(StationSvg, EscapesHostileTexts) {
  smr::StationResult station = ExampleStation("<script>&\"'", 2, 1980);
  const std::string svg = StationSvg(station);
  EXPECT_NE(svg.find(">&lt;script&gt;&amp;&quot;&#39;</text>"), std::string::npos);
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("<img"), std::string::npos);
}

TEST(StationSvg, MonthlyMeansOverTheYears) {
  smr::StationResult station = ExampleStation("MEANS", 2, 1990);
  struct YearValues {
    float rain, pet, annual, summer, winter;
  };
  const YearValues kYears[] = {{10.0f, 5.0f, 10.0f, 20.0f, 1.0f},
                               {30.0f, 6.0f, 13.0f, 23.5f, -2.0f}};
  for (std::size_t y = 0; y < 2; ++y) {
    station.years[y].record.precipitation[0] = kYears[y].rain;
    station.years[y].record.precipitation[11] = 0.0f;
    station.years[y].pet[0] = kYears[y].pet;
    station.years[y].meanAnnualSoilTemperature = kYears[y].annual;
    station.years[y].summerSoilTemperature = kYears[y].summer;
    station.years[y].winterSoilTemperature = kYears[y].winter;
  }
  const std::string svg = StationSvg(station);
  EXPECT_NE(svg.find("<title>JAN: precipitation 20.0 mm</title>"), std::string::npos);
  EXPECT_NE(svg.find("<title>DEC: precipitation 0.0 mm</title>"), std::string::npos);
  EXPECT_NE(svg.find("<title>JAN: potential evapotranspiration 5.5 mm</title>"), std::string::npos);
  EXPECT_NE(svg.find("Monthly means over 2 years, mm"), std::string::npos);
  EXPECT_NE(svg.find("annual 11.5 · summer 21.8 · winter -0.5</text>"), std::string::npos);
}

TEST(StationSvg, MarksDaysWithoutAState) {
  smr::StationResult station;
  station.years = {PatternYear(1)};
  const std::string svg = StationSvg(station);
  EXPECT_NE(svg.find(">no state</text>"), std::string::npos);
  EXPECT_NE(svg.find("1: 35 days completely dry, 11 partly dry, 313 completely moist, 1 without a "
                     "state"),
            std::string::npos);
}

}  // namespace
}  // namespace plots
