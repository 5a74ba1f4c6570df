/*
 * Tests the SVG picture of a station and the soil temperature curve drawn in it, mostly by
 * searching the finished text for expected fragments. The day cells are read back in full:
 * YearGroup cuts one year's group out of the document, DayCells parses its rectangles through
 * Attribute, and the result is compared with the calendar that went in. Stations come from the
 * synthetic ExampleStation, from PatternYear with its known runs of days, or, for the curve, from
 * the simulation fed with AirYear records. Well-formedness is judged by the external xmllint
 * program, which therefore has to be installed.
 */
#include "plots/svg_calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "plots/escape.h"
#include "plots/test_fixtures.h"
#include "tests/smr_process.h"

namespace plots {
namespace {

constexpr const char* kXmllint = "/usr/bin/xmllint";

// The leading space in the pattern keeps a short name from matching the tail of a longer one: "x"
// does not match inside rx="4". An absent attribute and an empty one both give an empty string.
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
  // Ends at the first closing tag after the opening one, so this holds as long as a year's group
  // contains no nested <g>.
  return svg.substr(begin, svg.find("</g>", begin) - begin);
}

// One drawn run of days: `day` counts from 1, and `days` is the length, so the last day covered is
// day + days - 1.
struct Cell {
  int day = 0, days = 0;
  double x = 0, width = 0;
  std::string fill;
};

// Returns the runs in document order, which the tests use to check that they advance from left to
// right. A rectangle lacking one of the numeric attributes makes std::stoi or std::stod throw, so
// the test fails instead of reading a zero.
std::vector<Cell> DayCells(const std::string& group) {
  std::vector<Cell> cells;
  // Requiring data-day leaves out rectangles in the group that are not day cells.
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
  y.record.name = "PATTERN         ";
  y.record.year = year;
  // The cast lets a code outside the named states, such as 0, into the calendar.
  const auto state = [](int code) { return static_cast<smr::McsState>(code); };
  // The whole year starts moist and the later lines overwrite parts of it, so their order matters.
  // The totals are 10 + 25 = 35 dry days, 10 + 1 = 11 partly dry, one without a state and 313
  // moist; MarksDaysWithoutAState expects exactly these.
  for (std::size_t d = 0; d < 360; ++d) y.calendar[d] = state(3);
  // Days 1 to 30 cycle through codes 1, 2, 3, which makes thirty runs of one day each. Day 30 gets
  // code 3, the same as day 31, so only the month end separates those two.
  for (std::size_t d = 0; d < 30; ++d) y.calendar[d] = state(1 + static_cast<int>(d % 3));
  for (std::size_t d = 50; d < 75; ++d)
    y.calendar[d] = state(1);  // day 51 to 75, across a month end
  // The last day differs from the one before it, so a final run of a single day has to be drawn
  // too.
  y.calendar[359] = state(2);
  y.calendar[200] = state(0);  // no state
  return y;
}

// Writes the picture to a temporary directory and runs xmllint there. The label names the case in
// a failure message.
void ExpectWellFormed(const std::string& svg, const std::string& label) {
  testing_support::TempDir dir;
  dir.Write("picture.svg", svg);
  // --noout suppresses the echo of the parsed document and --nonet forbids fetching anything over
  // the network, so the outcome depends on the picture alone.
  const testing_support::ProcessResult lint =
      testing_support::RunProgram(kXmllint, {"--noout", "--nonet", "picture.svg"}, dir.path(), "");
  EXPECT_EQ(lint.exitStatus, 0) << label << ": " << lint.errors;
  // Checked besides the exit status, so that a message printed along with a zero status fails as
  // well.
  EXPECT_EQ(lint.errors, "") << label;
}

TEST(StationSvg, IsWellFormedXmlWhateverTheName) {
  // Reading the program file is a plain existence check. It stops the test with an installation
  // hint before each case would fail for the same unrelated reason.
  ASSERT_FALSE(testing_support::ReadFile(kXmllint).empty())
      << "xmllint is missing: install the Debian package libxml2-utils (scripts/setup.sh does)";
  struct Case {
    const char* label;
    smr::StationResult station;
  };
  // Besides markup characters the name holds a control character that XML 1.0 forbids even when
  // escaped, and a byte that cannot occur in UTF-8. Escaping the markup alone would not make this
  // document well-formed.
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

// Rebuilds each year's 360 days from the drawn runs and compares them with the calendar, so gaps,
// overlaps, wrong lengths and wrong colours all show up.
TEST(StationSvg, DayCellsFollowTheCalendar) {
  smr::StationResult station = ExampleStation("RIVERSIDE", 4, 1961);
  station.years.push_back(PatternYear(1965));
  const std::string svg = StationSvg(station);
  // Days are compared by fill colour below, so two states sharing a colour would hide a mix-up
  // between them.
  const std::set<std::string> colours = {std::string(StateColour(0)), std::string(StateColour(1)),
                                         std::string(StateColour(2)), std::string(StateColour(3))};
  ASSERT_EQ(colours.size(), 4u) << "every state needs its own colour";
  for (const smr::YearResult& year : station.years) {
    const std::string group = YearGroup(svg, year.record.year);
    ASSERT_FALSE(group.empty()) << year.record.year;
    // An empty string means "not drawn yet". It reveals a day drawn twice inside the loop, and a
    // day left out when the colours are compared afterwards.
    std::vector<std::string> drawn(360);
    double lastRight = 0;
    for (const Cell& cell : DayCells(group)) {
      ASSERT_GE(cell.day, 1);
      ASSERT_LE(cell.day + cell.days - 1, 360);
      // Compares the zero-based months of the first and last day. A run of 10 days from day 51
      // gives 50 / 30 = 1 and 59 / 30 = 1; unsplit, its 25 days would give 1 and 74 / 30 = 2.
      EXPECT_EQ((cell.day - 1) / 30, (cell.day + cell.days - 2) / 30)
          << year.record.year << ": run from day " << cell.day << " crosses a month end";
      // Cells may leave space between them but must not overlap or run backwards.
      EXPECT_GE(cell.x, lastRight) << year.record.year << " day " << cell.day;
      // Each day is two units wide, so a run of 15 days measures 30.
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
  // Guards the indexing below: thirty single-day runs fill the first month, so index 30 is the
  // first run of the second.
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
  // The cases cover a west and an east longitude, a missing id together with a missing longitude,
  // and zero latitude, which reads as north. The sign of a coordinate turns into its letter, and
  // trailing zeros are dropped.
  const Case kCases[] = {
      {{"USW00094846", 25.995, -80.3, ""}, ">USW00094846 · 25.995° N 80.3° W · 1971 (1 year) "},
      {{"", -33.5, std::nullopt, ""}, ">33.5° S · 1971 (1 year) "},
      {{"72530", 0.0, 1.5, ""}, ">72530 · 0° N 1.5° E · 1971 (1 year) "},
  };
  for (const Case& c : kCases) {
    const std::string svg = StationSvg(station, &c.facts);
    EXPECT_NE(svg.find(c.heading), std::string::npos) << c.heading;
    // Skipping the first character removes the ">" that ties the heading to the start of its
    // element; in the <title> the same text follows the name and a dash.
    EXPECT_NE(svg.find("<title>LOWLAND FOREST — " + std::string(c.heading + 1)), std::string::npos)
        << c.heading;
  }
}

TEST(StationSvg, TitleCarriesTheWholeName) {
  // The model's record keeps 16 columns of the name; the title keeps it all.
  const smr::StationResult station = ExampleStation("FORT LAUDERDALE ", 1, 1971);
  const std::string whole = "FORT LAUDERDALE HOLLYWOOD INTERNATIONAL AIRPORT <FL>";
  // The blanks around the name must be trimmed, and its "<FL>" must come out escaped, in the title
  // as well as in the visible heading.
  const StationFacts facts{"USW00012849", 26.0719, -80.1497, "  " + whole + " "};
  const std::string svg = StationSvg(station, &facts);
  EXPECT_NE(svg.find("<title>" + EscapeMarkup(whole) + " — USW00012849 · 26.0719° N 80.1497° W"),
            std::string::npos);
  EXPECT_NE(svg.find(">" + EscapeMarkup(whole) + "</text>"), std::string::npos);
  // The shortened name from the record must not stand as a heading of its own beside the whole
  // one.
  EXPECT_EQ(svg.find(">FORT LAUDERDALE</text>"), std::string::npos);
  // Without a whole name, the record's.
  const StationFacts noName{"USW00012849", 26.0719, -80.1497, ""};
  EXPECT_NE(StationSvg(station, &noName).find(">FORT LAUDERDALE</text>"), std::string::npos);
}

// Sets the regimes by hand, so the expected labels do not depend on what ExampleStation derives
// from its generated weather.
TEST(StationSvg, TitleAndRowLabels) {
  smr::StationResult station = ExampleStation("LOWLAND FOREST", 3, 1971, 'S');
  station.stationRegime = smr::MoistureRegime::Ustic;
  station.years[0].moistureRegime = smr::MoistureRegime::Udic;
  station.years[0].temperatureRegime = {smr::TemperatureClass::Mesic, true};
  const std::string svg = StationSvg(station);
  EXPECT_NE(svg.find(">LOWLAND FOREST</text>"), std::string::npos);
  // Without facts the latitude comes from the record, in degrees and minutes, and there is no
  // longitude.
  EXPECT_NE(svg.find(">38°45′ S · 1971–1973 (3 years) "
                     "· station moisture regime USTIC</text>"),
            std::string::npos);
  const std::string first = YearGroup(svg, 1971);
  EXPECT_NE(first.find(">1971</text>"), std::string::npos);
  EXPECT_NE(first.find(">UDIC</text>"), std::string::npos);
  EXPECT_NE(first.find(">ISO MESIC</text>"), std::string::npos);
  // ExampleStation assigns only codes 1 to 3, so the legend has no reason to mention days without
  // a state.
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
  // Two years with easily checked means: rain (10 + 30) / 2 = 20.0, demand (5 + 6) / 2 = 5.5,
  // annual 11.5, summer 21.75 shown as 21.8, and winter (1 - 2) / 2 = -0.5.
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

// A year of the given air temperatures, for the model to run.
smr::StationYear AirYear(const std::array<float, 12>& air, char hemisphere, std::int16_t year) {
  smr::StationYear record;
  record.name = "SOIL            ";
  // The hemisphere is chosen apart from the temperatures, which lets a case pair southern air with
  // a northern latitude.
  record.latitude = {38, 0, hemisphere == 'S' ? smr::Hemisphere::South : smr::Hemisphere::North};
  record.year = year;
  record.temperature = air;
  for (std::size_t m = 0; m < 12; ++m)
    record.precipitation[m] = 20.0f + 10.0f * static_cast<float>(m % 4);
  return record;
}

constexpr std::array<float, 12> kNorthern = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};
constexpr std::array<float, 12> kTropical = {26,   26.5, 27, 27, 27.5, 27,
                                             26.5, 26.5, 26, 26, 26,   26};
constexpr std::array<float, 12> kSouthern = {20, 18, 12, 6, 2, 0, -1, 1, 4, 9, 14, 19};

// Takes month indices, January being 0, so that a winter of December to February can wrap round
// the year's end as 11, 0, 1.
double Mean3(const std::array<double, 12>& curve, std::size_t a, std::size_t b, std::size_t c) {
  return (curve[a] + curve[b] + curve[c]) / 3.0;
}

// Runs the model and checks that the curve, averaged over June to August and December to February,
// returns the model's own soil temperatures averaged over the years.
TEST(MonthlySoilTemperatures, ThreeMonthMeansAreTheModelsSummerAndWinter) {
  struct Case {
    const char* label;
    std::vector<smr::StationYear> years;
  };
  const Case kCases[] = {
      {"northern", {AirYear(kNorthern, 'N', 1971), AirYear(kTropical, 'N', 1972)}},
      {"southern", {AirYear(kSouthern, 'S', 1971), AirYear(kSouthern, 'S', 1972)}},
      // Summer colder than winter: the model widens the swing instead.
      {"southern coded N", {AirYear(kSouthern, 'N', 1971)}},
  };
  // The value 1 leaves the seasonal swing undamped and 0.25 keeps a quarter of it. Model and curve
  // must receive the same value.
  for (const float fcd : {0.66f, 1.0f, 0.25f}) {
    smr::ModelConstants constants;
    constants.fcd = fcd;
    for (const Case& c : kCases) {
      const smr::StationResult station = smr::SimulateStation(c.years, constants);
      double summer = 0.0, winter = 0.0;
      for (const smr::YearResult& year : station.years) {
        summer += year.summerSoilTemperature / static_cast<double>(station.years.size());
        winter += year.winterSoilTemperature / static_cast<double>(station.years.size());
      }
      const std::array<double, 12> curve = MonthlySoilTemperatures(station, fcd);
      // The first year's hemisphere stands for the whole case, so the years of a case must share
      // one. South of the equator the two three-month windows swap roles.
      const bool south = c.years.front().latitude.hemisphere == smr::Hemisphere::South;
      const double jja = Mean3(curve, 5, 6, 7), djf = Mean3(curve, 11, 0, 1);
      EXPECT_NEAR(south ? djf : jja, summer, 1e-4) << c.label << " FCD " << fcd;
      EXPECT_NEAR(south ? jja : djf, winter, 1e-4) << c.label << " FCD " << fcd;
    }
  }
}

TEST(MonthlySoilTemperatures, AirPlusFcWithItsSwingDampedByFcd) {
  // Around the midpoint of the summer and winter means (8.83 here), each
  // month's air temperature plus FC moved by FCD of its distance.
  smr::ModelConstants constants;
  const smr::StationResult station =
      smr::SimulateStation({AirYear(kNorthern, 'N', 1971)}, constants);
  // The air means are 16.33 in summer and -3.67 in winter, a swing of 20 around 6.33. Adding FC of
  // 2.5 moves the midpoint to 8.83, and damping by 0.66 leaves 6.6 on either side: 15.43 and 2.23.
  ASSERT_NEAR(station.years[0].summerSoilTemperature, 15.43, 0.01);
  ASSERT_NEAR(station.years[0].winterSoilTemperature, 2.23, 0.01);
  const std::array<double, 12> curve = MonthlySoilTemperatures(station, constants.fcd);
  const double middle = (18.0 + 17.0 + 14.0 - 5.0 - 3.0 - 3.0) / 6.0 + 2.5;
  for (std::size_t m = 0; m < 12; ++m)
    EXPECT_NEAR(curve[m], middle + 0.66 * (kNorthern[m] + 2.5 - middle), 1e-4) << m;
  // Equal summer and winter air means leave the scale to FCD itself.
  const std::array<float, 12> spring = {10, 10, 14, 16, 14, 10, 10, 10, 12, 12, 10, 10};
  // June to August and December to February both average 10 here, so the year has no swing from
  // which a scale could be read.
  const smr::StationResult flat = smr::SimulateStation({AirYear(spring, 'N', 1971)}, constants);
  // Passes 0.5 although the simulation ran with the default constants, which shows that the
  // argument is used: April lies 6 above the midpoint of 12.5 and becomes 15.5.
  const std::array<double, 12> even = MonthlySoilTemperatures(flat, 0.5);
  EXPECT_NEAR(even[3], 12.5 + 0.5 * 6.0, 1e-4);
  EXPECT_NEAR(even[0], 12.5, 1e-4);
  EXPECT_EQ(MonthlySoilTemperatures(smr::StationResult{}, 0.66), (std::array<double, 12>{}));
}

TEST(StationSvg, DrawsTheSoilTemperatureCurveWithItsLegend) {
  smr::ModelConstants constants;
  const smr::StationResult station =
      smr::SimulateStation({AirYear(kNorthern, 'N', 1971)}, constants);
  const std::string svg = StationSvg(station, nullptr, constants.fcd);
  const std::array<double, 12> curve = MonthlySoilTemperatures(station, constants.fcd);
  // The pattern depends on attribute order: points comes first in the element, data-role somewhere
  // after it.
  const std::regex line("<polyline points=\"([^\"]*)\"[^>]*data-role=\"soil-curve\"");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(svg, match, line));
  const std::string points = match[1].str();
  // Each point is an "x,y" pair with one comma, so twelve commas mean twelve months.
  EXPECT_EQ(std::count(points.begin(), points.end(), ','), 12);
  EXPECT_NE(svg.find("<title>JUL: soil temperature " + Decimal(curve[6], 1) + " °C</title>"),
            std::string::npos);
  EXPECT_NE(svg.find("<title>JAN: soil temperature " + Decimal(curve[0], 1) + " °C</title>"),
            std::string::npos);
  EXPECT_NE(svg.find("Monthly mean soil temperature, °C"), std::string::npos);
  EXPECT_NE(svg.find("soil temperature: air temperature + FC, its swing around the summer–winter "
                     "midpoint damped by FCD"),
            std::string::npos);
  EXPECT_NE(svg.find("summer 15.4 · winter 2.2</text>"), std::string::npos);
  ExpectWellFormed(svg, "soil curve");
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
