#include "python/station_tables.h"

#include <cmath>

#include "batch/writers.h"
#include "python/worker_pool.h"

namespace smr_python {

std::int8_t MoistureCode(smr::MoistureRegime regime) {
  // The enum starts at 1 in its declared order, which leaves 0 for missing.
  return static_cast<std::int8_t>(regime);
}
static_assert(static_cast<int>(smr::MoistureRegime::Aridic) == 1 &&
              static_cast<int>(smr::MoistureRegime::Undefined) == 6);

std::int8_t TemperatureCode(smr::TemperatureClass kind) {
  // None, the class of a year without one, is the missing code.
  return static_cast<std::int8_t>(kind);
}
static_assert(static_cast<int>(smr::TemperatureClass::None) == 0 &&
              static_cast<int>(smr::TemperatureClass::Hyperthermic) == 6);

const std::array<std::string_view, kYearCountCount> kYearCountNames = {
    "days_dry",
    "days_partly_dry",
    "days_moist",
    "warm_days_dry",
    "warm_days_partly_dry",
    "warm_days_moist",
    "longest_moist_run_year",
    "longest_moist_run_above_8",
    "longest_dry_run_after_summer_solstice",
    "longest_moist_run_after_winter_solstice",
    "summer_half_not_dry_run",
    "winter_half_not_dry_run",
    "summer_half_moist_run",
    "winter_half_moist_run",
    "summer_half_days_dry",
    "summer_half_days_partly_dry",
    "summer_half_days_moist",
    "winter_half_days_dry",
    "winter_half_days_partly_dry",
    "winter_half_days_moist",
    "days_above_5",
    "days_above_8",
};

std::array<std::int16_t, kYearCountCount> YearCounts(const smr::YearResult& year) {
  const smr::YearMoistureCounts& s = year.counts;
  const std::array<std::int32_t, kYearCountCount> wide = {
      year.stateDays[0],
      year.stateDays[1],
      year.stateDays[2],
      s.warmDaysDry,
      s.warmDaysPartlyDry,
      s.warmDaysMoist,
      s.longestMoistRunYear,
      s.longestMoistRunAbove8,
      s.longestDryRunAfterSummerSolstice,
      s.longestMoistRunAfterWinterSolstice,
      s.summerHalfNotDryRun,
      s.winterHalfNotDryRun,
      s.summerHalfMoistRun,
      s.winterHalfMoistRun,
      s.summerHalfStateDays[0],
      s.summerHalfStateDays[1],
      s.summerHalfStateDays[2],
      s.winterHalfStateDays[0],
      s.winterHalfStateDays[1],
      s.winterHalfStateDays[2],
      s.daysAbove5,
      s.daysAbove8,
  };
  std::array<std::int16_t, kYearCountCount> counts{};
  // Days of a 360-day year: every count fits.
  for (std::size_t i = 0; i < wide.size(); ++i) counts[i] = static_cast<std::int16_t>(wide[i]);
  return counts;
}

std::vector<std::size_t> GroupStations(const std::vector<std::string>& station) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < station.size(); ++i) {
    if (i == 0 || station[i] != station[i - 1]) starts.push_back(i);
  }
  return starts;
}

namespace {

void Resize(YearColumns& y, std::size_t n) {
  y.code.resize(n);
  y.year.resize(n);
  y.position.resize(n);
  y.latitude.resize(n);
  y.longitude.resize(n);
  y.hemisphere.resize(n);
  y.pet.resize(n * 12);
  y.meanAnnualSoilTemperature.resize(n);
  y.summerSoilTemperature.resize(n);
  y.winterSoilTemperature.resize(n);
  y.summerWinterDifference.resize(n);
  y.temperatureRegime.resize(n);
  y.temperatureRegimeIso.resize(n);
  y.counts.resize(n * kYearCountCount);
  y.allMonthsWet.resize(n);
  y.moistureRegime.resize(n);
  y.conditions.resize(n * smr::kConditionCount);
  y.days.resize(n * smr::kDaysPerYear);
}

void Resize(StationColumns& s, std::size_t n) {
  s.code.resize(n);
  s.latitude.resize(n);
  s.longitude.resize(n);
  s.firstYear.resize(n);
  s.lastYear.resize(n);
  s.years.resize(n);
  s.temperatureRegime.resize(n);
  s.temperatureRegimeIso.resize(n);
  s.meanAnnualSoilTemperature.resize(n);
  s.summerSoilTemperature.resize(n);
  s.winterSoilTemperature.resize(n);
  s.annualPrecipitation.resize(n);
  s.annualPet.resize(n);
  s.frequency.resize(n * smr::kConditionCount);
  s.frequent.resize(n * smr::kConditionCount);
  s.moistureRegime.resize(n);
}

// Non-finite reals are empty in smr-batch's CSV: NaN here.
float Real(float value) { return std::isfinite(value) ? value : std::nanf(""); }

double Longitude(const batch::RecordFacts& facts) { return facts.longitude.value_or(std::nan("")); }

void PutYear(YearColumns& c, std::size_t row, const smr::YearResult& y,
             const batch::RecordFacts& facts, std::size_t position) {
  const smr::StationYear& r = y.record;
  c.code[row] = facts.code;
  c.year[row] = r.year;
  c.position[row] = static_cast<std::int32_t>(position);
  c.latitude[row] = facts.latitude;
  c.longitude[row] = Longitude(facts);
  c.hemisphere[row] = r.hemisphere;
  for (std::size_t m = 0; m < 12; ++m) c.pet[row * 12 + m] = Real(y.pet[m]);
  c.meanAnnualSoilTemperature[row] = Real(y.meanAnnualSoilTemperature);
  c.summerSoilTemperature[row] = Real(y.summerSoilTemperature);
  c.winterSoilTemperature[row] = Real(y.winterSoilTemperature);
  c.summerWinterDifference[row] = Real(y.summerWinterDifference);
  c.temperatureRegime[row] = TemperatureCode(y.temperatureRegime.kind);
  c.temperatureRegimeIso[row] = y.temperatureRegime.iso;
  const auto counts = YearCounts(y);
  for (std::size_t k = 0; k < kYearCountCount; ++k) c.counts[row * kYearCountCount + k] = counts[k];
  c.allMonthsWet[row] = y.allMonthsWet;
  c.moistureRegime[row] = MoistureCode(y.moistureRegime);
  for (std::size_t k = 0; k < smr::kConditionCount; ++k) {
    c.conditions[row * smr::kConditionCount + k] = y.conditions[k];
  }
  for (std::size_t d = 0; d < smr::kDaysPerYear; ++d) {
    c.days[row * smr::kDaysPerYear + d] = static_cast<std::int8_t>(y.calendar[d]);
  }
}

void PutStation(StationColumns& c, std::size_t row, const smr::StationResult& result,
                const batch::RecordFacts& firstFacts) {
  const smr::StationYear& first = result.years.front().record;
  c.code[row] = firstFacts.code;
  c.latitude[row] = firstFacts.latitude;
  c.longitude[row] = Longitude(firstFacts);
  c.firstYear[row] = first.year;
  c.lastYear[row] = result.years.back().record.year;
  c.years[row] = static_cast<std::int32_t>(result.years.size());
  // A station has a year here, so it has a temperature regime (maybe None).
  const batch::StationSummary summary = batch::SummariseStation(result);
  c.temperatureRegime[row] = TemperatureCode(summary.temperatureRegime->kind);
  c.temperatureRegimeIso[row] = summary.temperatureRegime->iso;
  c.meanAnnualSoilTemperature[row] = Real(summary.meanAnnualSoilTemperature);
  c.summerSoilTemperature[row] = Real(summary.summerSoilTemperature);
  c.winterSoilTemperature[row] = Real(summary.winterSoilTemperature);
  c.annualPrecipitation[row] = Real(summary.annualPrecipitation);
  c.annualPet[row] = Real(summary.annualPet);
  const bool counted = result.years.size() >= 2;  // as smr-batch: none for one year
  for (std::size_t k = 0; k < smr::kConditionCount; ++k) {
    const std::size_t at = row * smr::kConditionCount + k;
    c.frequency[at] = counted ? Real(result.conditionFrequencies[k]) : std::nanf("");
    c.frequent[at] = counted && result.frequentConditions[k];
  }
  c.moistureRegime[row] = MoistureCode(result.stationRegime);
}

}  // namespace

Tables SimulateTables(const std::vector<std::string>& station,
                      const std::vector<run::StationYear>& records,
                      const std::vector<batch::RecordFacts>& facts,
                      const smr::ModelConstants& constants, int threads) {
  Tables tables;
  tables.stationStart = GroupStations(station);
  const std::size_t stationCount = tables.stationStart.size();
  Resize(tables.years, records.size());
  Resize(tables.stations, stationCount);
  // Each station writes only its own rows, so the threads share nothing.
  ForEachIndex(stationCount, threads, [&](std::size_t s) {
    const std::size_t begin = tables.stationStart[s];
    const std::size_t end = s + 1 < stationCount ? tables.stationStart[s + 1] : records.size();
    const std::vector<smr::StationYear> years(records.begin() + static_cast<std::ptrdiff_t>(begin),
                                              records.begin() + static_cast<std::ptrdiff_t>(end));
    const smr::StationResult result = smr::SimulateStation(years, constants);
    for (std::size_t i = 0; i < result.years.size(); ++i) {
      PutYear(tables.years, begin + i, result.years[i], facts[begin + i], i + 1);
    }
    PutStation(tables.stations, s, result, facts[begin]);
  });
  return tables;
}

}  // namespace smr_python
