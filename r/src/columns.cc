#include "columns.h"

#include <cmath>
#include <cstdio>

#include "smr/codes.h"

namespace smr_r {
namespace {

std::string Numbered(const char* prefix, std::size_t number, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%0*zu", prefix, digits, number);
  return text;
}

double Count(std::int32_t days) { return static_cast<double>(days); }

using Year = YearSource;
using Station = StationSource;

// The columns of one station-year that the year table and the calendar
// table share, then each its own.
std::vector<YearColumn> YearHead() {
  return {
      {"station", Kind::Station, nullptr, 0},
      {"code", Kind::Code, nullptr, 0},
      {"year", Kind::Integer,
       [](const Year& y, std::size_t) -> double { return y.year.record.year; }, 0},
      {"position", Kind::Integer, [](const Year& y, std::size_t) -> double { return y.position; },
       0},
  };
}

double MoistureValue(const Year& y, std::size_t) {
  return smr::MoistureCode(y.year.moistureRegime);
}

std::vector<YearColumn> MakeYearColumns() {
  std::vector<YearColumn> c = YearHead();
  c.push_back(
      {"latitude", Kind::Degrees, [](const Year& y, std::size_t) { return y.latitude; }, 0});
  c.push_back(
      {"longitude", Kind::Degrees, [](const Year& y, std::size_t) { return y.longitude; }, 0});
  c.push_back(
      {"hemisphere", Kind::Hemisphere,
       [](const Year& y, std::size_t) { return y.year.record.hemisphere == 'S' ? 2.0 : 1.0; }, 0});
  for (std::size_t m = 0; m < 12; ++m) {
    c.push_back({Numbered("pet_", m + 1, 2), Kind::Real,
                 [](const Year& y, std::size_t i) -> double { return y.year.pet[i]; }, m});
  }
  c.push_back(
      {"mean_annual_soil_temperature", Kind::Real,
       [](const Year& y, std::size_t) -> double { return y.year.meanAnnualSoilTemperature; }, 0});
  c.push_back({"summer_soil_temperature", Kind::Real,
               [](const Year& y, std::size_t) -> double { return y.year.summerSoilTemperature; },
               0});
  c.push_back({"winter_soil_temperature", Kind::Real,
               [](const Year& y, std::size_t) -> double { return y.year.winterSoilTemperature; },
               0});
  c.push_back({"summer_winter_difference", Kind::Real,
               [](const Year& y, std::size_t) -> double { return y.year.summerWinterDifference; },
               0});
  c.push_back({"temperature_regime", Kind::Temperature,
               [](const Year& y, std::size_t) -> double {
                 return smr::TemperatureClassCode(y.year.temperatureRegime.kind);
               },
               0});
  c.push_back({"temperature_regime_iso", Kind::Logical,
               [](const Year& y, std::size_t) -> double { return y.year.temperatureRegime.iso; },
               0});
  for (std::size_t k = 0; k < 3; ++k) {
    static const char* const kNames[] = {"days_dry", "days_partly_dry", "days_moist"};
    c.push_back({kNames[k], Kind::Integer,
                 [](const Year& y, std::size_t i) { return Count(y.year.stateDays[i]); }, k});
  }
  using Field = std::int32_t smr::YearMoistureCounts::*;
  struct Named {
    const char* name;
    Field field;
  };
  static const Named kCounts[] = {
      {"warm_days_dry", &smr::YearMoistureCounts::warmDaysDry},
      {"warm_days_partly_dry", &smr::YearMoistureCounts::warmDaysPartlyDry},
      {"warm_days_moist", &smr::YearMoistureCounts::warmDaysMoist},
      {"longest_moist_run_year", &smr::YearMoistureCounts::longestMoistRunYear},
      {"longest_moist_run_above_8", &smr::YearMoistureCounts::longestMoistRunAbove8},
      {"longest_dry_run_after_summer_solstice",
       &smr::YearMoistureCounts::longestDryRunAfterSummerSolstice},
      {"longest_moist_run_after_winter_solstice",
       &smr::YearMoistureCounts::longestMoistRunAfterWinterSolstice},
      {"summer_half_not_dry_run", &smr::YearMoistureCounts::summerHalfNotDryRun},
      {"winter_half_not_dry_run", &smr::YearMoistureCounts::winterHalfNotDryRun},
      {"summer_half_moist_run", &smr::YearMoistureCounts::summerHalfMoistRun},
      {"winter_half_moist_run", &smr::YearMoistureCounts::winterHalfMoistRun},
  };
  for (std::size_t k = 0; k < std::size(kCounts); ++k) {
    c.push_back(
        {kCounts[k].name, Kind::Integer,
         [](const Year& y, std::size_t i) { return Count(y.year.counts.*kCounts[i].field); }, k});
  }
  static const char* const kHalves[] = {
      "summer_half_days_dry", "summer_half_days_partly_dry", "summer_half_days_moist",
      "winter_half_days_dry", "winter_half_days_partly_dry", "winter_half_days_moist"};
  for (std::size_t k = 0; k < 6; ++k) {
    c.push_back({kHalves[k], Kind::Integer,
                 [](const Year& y, std::size_t i) {
                   return Count(i < 3 ? y.year.counts.summerHalfStateDays[i]
                                      : y.year.counts.winterHalfStateDays[i - 3]);
                 },
                 k});
  }
  c.push_back({"days_above_5", Kind::Integer,
               [](const Year& y, std::size_t) { return Count(y.year.counts.daysAbove5); }, 0});
  c.push_back({"days_above_8", Kind::Integer,
               [](const Year& y, std::size_t) { return Count(y.year.counts.daysAbove8); }, 0});
  c.push_back({"all_months_wet", Kind::Logical,
               [](const Year& y, std::size_t) -> double { return y.year.allMonthsWet; }, 0});
  c.push_back({"moisture_regime", Kind::Moisture, MoistureValue, 0});
  for (std::size_t k = 0; k < smr::kConditionCount; ++k) {
    c.push_back({Numbered("condition_", k + 1, 2), Kind::Logical,
                 [](const Year& y, std::size_t i) -> double { return y.year.conditions[i]; }, k});
  }
  return c;
}

std::vector<StationColumn> MakeStationColumns() {
  std::vector<StationColumn> c = {
      {"station", Kind::Station, nullptr, 0},
      {"code", Kind::Code, nullptr, 0},
      {"latitude", Kind::Degrees, [](const Station& s, std::size_t) { return s.latitude; }, 0},
      {"longitude", Kind::Degrees, [](const Station& s, std::size_t) { return s.longitude; }, 0},
      {"first_year", Kind::Integer,
       [](const Station& s, std::size_t) -> double { return s.station.years.front().record.year; },
       0},
      {"last_year", Kind::Integer,
       [](const Station& s, std::size_t) -> double { return s.station.years.back().record.year; },
       0},
      {"years", Kind::Integer,
       [](const Station& s, std::size_t) { return static_cast<double>(s.station.years.size()); },
       0},
      // A station here has years, so it has a temperature regime.
      {"temperature_regime", Kind::Temperature,
       [](const Station& s, std::size_t) -> double {
         return smr::TemperatureClassCode(s.summary.temperatureRegime->kind);
       },
       0},
      {"temperature_regime_iso", Kind::Logical,
       [](const Station& s, std::size_t) -> double { return s.summary.temperatureRegime->iso; }, 0},
      {"mean_annual_soil_temperature", Kind::Real,
       [](const Station& s, std::size_t) -> double { return s.summary.meanAnnualSoilTemperature; },
       0},
      {"summer_soil_temperature", Kind::Real,
       [](const Station& s, std::size_t) -> double { return s.summary.summerSoilTemperature; }, 0},
      {"winter_soil_temperature", Kind::Real,
       [](const Station& s, std::size_t) -> double { return s.summary.winterSoilTemperature; }, 0},
      {"annual_precipitation", Kind::Real,
       [](const Station& s, std::size_t) -> double { return s.summary.annualPrecipitation; }, 0},
      {"annual_pet", Kind::Real,
       [](const Station& s, std::size_t) -> double { return s.summary.annualPet; }, 0},
  };
  // The frequencies are counted over two years or more only, as smr-batch
  // counts them: a one-year station has none.
  for (std::size_t k = 0; k < smr::kConditionCount; ++k) {
    c.push_back({Numbered("frequency_", k + 1, 2), Kind::Real,
                 [](const Station& s, std::size_t i) -> double {
                   return s.station.years.size() < 2 ? std::nan("")
                                                     : s.station.conditionFrequencies[i];
                 },
                 k});
  }
  for (std::size_t k = 0; k < smr::kConditionCount; ++k) {
    c.push_back({Numbered("frequent_", k + 1, 2), Kind::Logical,
                 [](const Station& s, std::size_t i) -> double {
                   return s.station.years.size() < 2 ? -1.0 : s.station.frequentConditions[i];
                 },
                 k});
  }
  c.push_back({"moisture_regime", Kind::Moisture,
               [](const Station& s, std::size_t) -> double {
                 return smr::MoistureCode(s.station.stationRegime);
               },
               0});
  return c;
}

std::vector<YearColumn> MakeCalendarColumns() {
  std::vector<YearColumn> c = YearHead();
  c.push_back({"moisture_regime", Kind::Moisture, MoistureValue, 0});
  for (std::size_t d = 0; d < smr::kDaysPerYear; ++d) {
    c.push_back({Numbered("day_", d + 1, 3), Kind::Integer,
                 [](const Year& y, std::size_t i) -> double {
                   return static_cast<double>(y.year.calendar[i]);
                 },
                 d});
  }
  return c;
}

}  // namespace

const std::vector<YearColumn>& YearColumns() {
  static const std::vector<YearColumn> kColumns = MakeYearColumns();
  return kColumns;
}

const std::vector<StationColumn>& StationColumns() {
  static const std::vector<StationColumn> kColumns = MakeStationColumns();
  return kColumns;
}

const std::vector<YearColumn>& CalendarColumns() {
  static const std::vector<YearColumn> kColumns = MakeCalendarColumns();
  return kColumns;
}

}  // namespace smr_r
