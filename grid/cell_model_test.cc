/*
 * Compares the window simulation, cell by cell, with the model run on the same climate as single
 * stations, and a cell's latitude with the one read from a CSV row. Synthetic windows come from
 * TestWindow, and the tests then spoil single months or latitudes to see which cells turn missing
 * and what is counted. The expected places in the output are worked out here by hand, so a change
 * of the band layout has to be made here as well.
 */
#include "grid/cell_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "grid/test_rasters.h"
#include "input/csv_input.h"
#include "input/station_year.h"
#include "smr/codes.h"

namespace grid {
namespace {

using grid_testing::StationOf;
using grid_testing::TestPrecipitation;
using grid_testing::TestTemperature;

// A window of `columns` x `rows` cells of the test climate.
WindowClimate TestWindow(int columns, int rows, std::size_t years, double firstLatitude) {
  WindowClimate climate;
  climate.cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  climate.years = years;
  // The nesting gives the layout WindowClimate asks for: the month runs fastest, then the year,
  // then the cell, which is r * columns + c.
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      for (std::size_t y = 0; y < years; ++y) {
        for (int m = 0; m < 12; ++m) {
          climate.temperature.push_back(TestTemperature(c, r, static_cast<int>(y), m));
          climate.precipitation.push_back(TestPrecipitation(c, r, static_cast<int>(y), m));
        }
      }
      // Rows step 17.5 degrees south and columns 0.25 degrees north, so a few rows reach both
      // hemispheres and no two cells of a small window share a latitude.
      climate.latitude.push_back(firstLatitude - 17.5 * r + 0.25 * c);
    }
  }
  return climate;
}

// Copies one cell's months out of a window's array, from cell * years * 12 up to the start of the
// next cell.
std::vector<float> CellSeries(const std::vector<float>& all, std::size_t cell, std::size_t years) {
  return {all.begin() + static_cast<std::ptrdiff_t>(cell * years * 12),
          all.begin() + static_cast<std::ptrdiff_t>((cell + 1) * years * 12)};
}

smr::StationYear FirstYear(const WindowClimate& climate) {
  std::vector<smr::StationYear> years;
  EXPECT_EQ(smr::input::ReadCell(CellOf(climate, 0), years), smr::input::CellOutcome::Years);
  // If ReadCell gave no years, at() throws here instead of reading past the end.
  return years.at(0);
}

// A cell's latitude enters the model as a CSV station's does in smr-batch,
// so that both take the same day-length row.
TEST(CellYears, TakeTheLatitudeAsSmrBatchTakesAStationsLatitude) {
  // The last three are a hair below a whole degree (that degree) or below 0.
  const double kLatitudes[] = {25.995,  -25.995,           41.9999,
                               0.35,    -12.3456,          26.0,
                               -0.0001, 49.99999999999999, -49.99999999999999,
                               -1e-15};
  WindowClimate climate = TestWindow(1, 1, 1, 0.0);
  std::vector<std::string> header = {"station", "year", "latitude"};
  // The header gets 27 columns: the three above, t01 to t12 and p01 to p12.
  for (int m = 1; m <= 12; ++m)
    header.push_back(std::string(m < 10 ? "t0" : "t").append(std::to_string(m)));
  for (int m = 1; m <= 12; ++m)
    header.push_back(std::string(m < 10 ? "p0" : "p").append(std::to_string(m)));
  smr::input::CsvSchema schema;
  std::string error;
  ASSERT_TRUE(smr::input::ParseCsvHeader(header, schema, error)) << error;
  for (const double latitude : kLatitudes) {
    climate.latitude = {latitude};
    const smr::StationYear cell = FirstYear(climate);
    smr::input::CsvRow row;
    char text[32];
    // Seventeen significant digits bring a double back exactly, so 49.99999999999999 reaches the
    // CSV reader as the same number the cell has.
    std::snprintf(text, sizeof text, "%.17g", latitude);
    row.fields = {"CELL", "1", text};
    // Only the fields added by the resize become "10", which fills the 24 months; the three set
    // above stay.
    row.fields.resize(header.size(), "10");
    smr::input::ClassicRecord station;
    smr::input::RecordFacts facts;
    ASSERT_TRUE(smr::input::CsvRowToStationYear(row, schema, smr::input::DialectOf(','), station,
                                                facts, error))
        << error;
    EXPECT_EQ(cell.latitude.degrees, station.latitudeDegrees) << latitude;
    EXPECT_EQ(cell.latitude.minutes, station.latitudeMinutes) << latitude;
    EXPECT_EQ(cell.latitude.hemisphere == smr::Hemisphere::South ? 'S' : 'N', station.hemisphere)
        << latitude;
  }
  // 0.995 of a degree is 59.7 minutes.
  climate.latitude = {25.995};
  EXPECT_EQ(FirstYear(climate).latitude.minutes, 59);  // cut, not rounded to 26 00'
  climate.latitude = {49.99999999999999};              // a 0.1 degree grid's cell centre at 50 N
  EXPECT_EQ(FirstYear(climate).latitude.degrees, 50);
  EXPECT_EQ(FirstYear(climate).latitude.minutes, 0);
}

// Every cell is simulated a second time as a station of its own, from series cut out by
// CellSeries, so an offset wrong in CellOf or in the output bands shows as a difference.
TEST(SimulateWindow, EveryCellIsItsStation) {
  const std::size_t years = 3;
  const WindowClimate climate = TestWindow(5, 4, years, 35.0);  // rows at 35N to 17.5S
  const WindowResult result = SimulateWindow(climate, smr::ModelConstants{}, true);
  ASSERT_EQ(result.classes.size(), (2 + years) * climate.cells);
  ASSERT_EQ(result.values.size(), kValueFields.size() * years * climate.cells);
  std::set<std::uint8_t> regimes;
  for (std::size_t c = 0; c < climate.cells; ++c) {
    const smr::StationResult station = smr::SimulateStation(
        StationOf(climate.latitude[c], CellSeries(climate.temperature, c, years),
                  CellSeries(climate.precipitation, c, years)),
        smr::ModelConstants{});
    EXPECT_EQ(result.classes[c], smr::MoistureCode(station.stationRegime)) << c;
    regimes.insert(result.classes[c]);
    for (std::size_t y = 0; y < years; ++y) {
      const smr::YearResult& year = station.years[y];
      EXPECT_EQ(result.classes[(2 + y) * climate.cells + c], smr::MoistureCode(year.moistureRegime))
          << c << " " << y;
      const auto value = [&](std::size_t field) {
        return result.values[(field * years + y) * climate.cells + c];
      };
      // These numbers are places in kValueFields, so a value band added or moved in the year table
      // shifts them.
      EXPECT_EQ(value(0), year.meanAnnualSoilTemperature);
      EXPECT_EQ(value(3), year.summerWinterDifference);
      EXPECT_EQ(value(6), static_cast<float>(year.stateDays[2]));
      EXPECT_EQ(value(15), static_cast<float>(year.counts.daysAbove8));
    }
    // Band 1 is the station's temperature regime.
    EXPECT_NE(result.classes[climate.cells + c], smr::kMissingCode);
  }
  EXPECT_EQ(result.unusableCells, 0u);
  // The test climate is meant to reach several regimes, or the comparison shows little.
  EXPECT_GE(regimes.size(), 4u);
}

// One gap is enough to empty a cell, even in the last year: the year before it, though complete,
// gets no class either.
TEST(SimulateWindow, AMissingMonthOrLatitudeLeavesTheWholeCellMissing) {
  WindowClimate climate = TestWindow(3, 1, 2, 40.0);
  climate.temperature[0 * 24 + 13] = std::nanf("");    // cell 0, year 2, February
  climate.precipitation[1 * 24 + 23] = std::nanf("");  // cell 1, year 2, December
  climate.latitude[2] = std::nan("");
  const WindowResult result = SimulateWindow(climate, smr::ModelConstants{}, true);
  // Four bands: two for the station and one for each of the two years.
  for (std::size_t band = 0; band < 4; ++band) {
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(result.classes[band * 3 + c], 0) << band;
  }
  for (const float v : result.values) EXPECT_TRUE(std::isnan(v));
  // A gap in the data is not counted as unusable; that count is for values that are there but out
  // of range.
  EXPECT_EQ(result.unusableCells, 0u);
}

// The unusable values sit in cells 1 and 2, so the count is 2 while the index and the reason come
// from cell 1, and cell 0 shows that its neighbours do not affect it.
TEST(SimulateWindow, ValuesTheModelCannotUseAreMissingWithTheReason) {
  WindowClimate climate = TestWindow(3, 1, 1, 40.0);
  // Month 4 counted from 0 is May, the name looked for in the reason below.
  climate.temperature[1 * 12 + 4] = 120.0f;
  climate.precipitation[2 * 12 + 0] = -1.0f;
  const WindowResult result = SimulateWindow(climate, smr::ModelConstants{}, false);
  EXPECT_NE(result.classes[0], 0);
  EXPECT_EQ(result.classes[1], 0);
  EXPECT_EQ(result.classes[2], 0);
  EXPECT_EQ(result.unusableCells, 2u);
  EXPECT_EQ(result.firstUnusableCell, 1u);
  EXPECT_NE(result.firstUnusableReason.find("May"), std::string::npos)
      << result.firstUnusableReason;
  EXPECT_TRUE(result.values.empty());
}

}  // namespace
}  // namespace grid
