#include "python/station_tables.h"

#include <cmath>
#include <utility>

#include "io/worker_pool.h"
#include "smr/codes.h"
#include "smr/row_order.h"

namespace smr_python {

// The code tables of every front end that writes regimes as numbers.
std::int8_t MoistureCode(smr::MoistureRegime regime) {
  return static_cast<std::int8_t>(smr::MoistureCode(regime));
}

std::int8_t TemperatureCode(smr::TemperatureClass kind) {
  return static_cast<std::int8_t>(smr::TemperatureClassCode(kind));
}

std::array<std::int16_t, kCountColumns> YearCounts(const smr::YearResult& year) {
  std::array<std::int16_t, kCountColumns> counts{};
  std::size_t k = 0;
  // Days of a 360-day year, or sums of periods up to 999: every count fits.
  for (const smr::YearColumn& column : smr::kYearColumns) {
    if (column.kind == smr::ColumnKind::Count) {
      counts[k++] = static_cast<std::int16_t>(column.Count(year));
    }
  }
  return counts;
}

namespace {

// Rows of a frame named by their position, the remedy the Python argument.
class FrameRows : public smr::input::RowPlaces {
 public:
  std::string Here(const smr::input::Origin& place) const override {
    return "climate row " + std::to_string(place.line) + ": ";
  }
  std::string Earlier(const smr::input::Origin& earlier, const smr::input::Origin&) const override {
    return "row " + std::to_string(earlier.line);
  }
  std::string_view Remedy() const override {
    return "sort the rows by station, or use group_by=\"station\"";
  }
};

void Resize(YearColumns& y, std::size_t n) {
  y.code.resize(n);
  y.year.resize(n);
  y.position.resize(n);
  y.latitude.resize(n);
  y.longitude.resize(n);
  y.hemisphere.resize(n);
  y.reals.resize(n * kRealColumns);
  y.counts.resize(n * kCountColumns);
  y.flags.resize(n * kFlagColumns);
  y.temperatureClasses.resize(n * kTemperatureColumns);
  y.moistureRegimes.resize(n * kMoistureColumns);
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

double Longitude(const smr::input::RecordFacts& facts) {
  return facts.longitude.value_or(std::nan(""));
}

// Column `I` of the year table into its kind's values of row `row`.
template <std::size_t I>
void PutValue(YearColumns& c, std::size_t row, const smr::YearResult& y) {
  constexpr const smr::YearColumn& column = smr::kYearColumns[I];
  constexpr std::size_t k = smr::PlaceInKind(I);
  if constexpr (column.kind == smr::ColumnKind::Real) {
    c.reals[row * kRealColumns + k] = Real(column.Real(y));
  } else if constexpr (column.kind == smr::ColumnKind::Count) {
    c.counts[row * kCountColumns + k] = static_cast<std::int16_t>(column.Count(y));
  } else if constexpr (column.kind == smr::ColumnKind::Flag) {
    c.flags[row * kFlagColumns + k] = column.Flag(y);
  } else if constexpr (column.kind == smr::ColumnKind::TemperatureClass) {
    c.temperatureClasses[row * kTemperatureColumns + k] =
        smr_python::TemperatureCode(column.temperatureClass(y));
  } else {
    static_assert(column.kind == smr::ColumnKind::MoistureRegime);
    c.moistureRegimes[row * kMoistureColumns + k] =
        smr_python::MoistureCode(column.moistureRegime(y));
  }
}

template <std::size_t... I>
void PutValues(YearColumns& c, std::size_t row, const smr::YearResult& y,
               std::index_sequence<I...>) {
  (PutValue<I>(c, row, y), ...);
}

void PutYear(YearColumns& c, std::size_t row, const smr::YearResult& y,
             const smr::input::RecordFacts& facts, std::size_t position) {
  const smr::StationYear& r = y.record;
  c.code[row] = facts.code;
  c.year[row] = r.year;
  c.position[row] = static_cast<std::int32_t>(position);
  c.latitude[row] = facts.latitude;
  c.longitude[row] = Longitude(facts);
  c.hemisphere[row] = r.latitude.hemisphere == smr::Hemisphere::South ? 'S' : 'N';
  PutValues(c, row, y, std::make_index_sequence<smr::kYearColumns.size()>());
  for (std::size_t d = 0; d < smr::kDaysPerYear; ++d) {
    c.days[row * smr::kDaysPerYear + d] = static_cast<std::int8_t>(y.calendar[d]);
  }
}

void PutStation(StationColumns& c, std::size_t row, const smr::StationResult& result,
                const smr::input::RecordFacts& firstFacts) {
  const smr::StationYear& first = result.years.front().record;
  c.code[row] = firstFacts.code;
  c.latitude[row] = firstFacts.latitude;
  c.longitude[row] = Longitude(firstFacts);
  c.firstYear[row] = first.year;
  c.lastYear[row] = result.years.back().record.year;
  c.years[row] = static_cast<std::int32_t>(result.years.size());
  // A station has a year here, so it has a temperature regime (maybe None).
  const smr::StationSummary& summary = result.summary;
  c.temperatureRegime[row] = smr_python::TemperatureCode(summary.temperatureRegime->kind);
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
  c.moistureRegime[row] = smr_python::MoistureCode(result.stationRegime);
}

}  // namespace

Grouping GroupRows(const std::vector<std::string>& station,
                   const std::vector<smr::StationYear>& records,
                   const std::vector<smr::input::RecordFacts>& facts, bool byStation) {
  Grouping g;
  const FrameRows places{};
  const smr::input::Warn warn = [&](const std::string& message) { g.warnings.push_back(message); };
  const auto at = [](std::size_t row) {
    return smr::input::Origin{"", static_cast<std::int64_t>(row)};
  };
  const std::size_t n = station.size();
  if (byStation) {
    smr::input::StationGatherer gatherer;
    std::vector<std::vector<std::size_t>> rows;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t s = gatherer.Add(station[i], station[i], records[i].year, at(i));
      if (s == rows.size()) rows.emplace_back();
      rows[s].push_back(i);
    }
    const std::vector<std::vector<std::size_t>> orders = gatherer.Take(places, warn);
    for (std::size_t s = 0; s < rows.size(); ++s) {
      g.stationStart.push_back(g.order.size());
      for (const std::size_t k : orders[s]) g.order.push_back(rows[s][k]);
    }
    return g;
  }
  smr::input::StationOrder stations;
  smr::input::YearOrder years;
  for (std::size_t i = 0; i < n; ++i) {
    if (i == 0 || station[i] != station[i - 1]) {
      if (i > 0) {
        const std::size_t first = g.stationStart.back();
        stations.Next(station[i - 1], station[i - 1], at(first), station[i], station[i],
                      facts[i].code, at(i), places, warn);
      }
      g.stationStart.push_back(i);
      years.Begin();
    }
    years.Check(station[i], records[i].year, at(i), places, warn);
    g.order.push_back(i);
  }
  return g;
}

Tables SimulateTables(const Grouping& grouping, const std::vector<smr::StationYear>& records,
                      const std::vector<smr::input::RecordFacts>& facts,
                      const smr::ModelConstants& constants, int threads) {
  Tables tables;
  const std::vector<std::size_t>& order = grouping.order;
  const std::size_t stationCount = grouping.stationStart.size();
  Resize(tables.years, order.size());
  Resize(tables.stations, stationCount);
  // Each station writes only its own rows, so the threads share nothing.
  smr::io::ForEachIndex(stationCount, threads, [&](std::size_t s) {
    const std::size_t begin = grouping.stationStart[s];
    const std::size_t end = s + 1 < stationCount ? grouping.stationStart[s + 1] : order.size();
    std::vector<smr::StationYear> years;
    years.reserve(end - begin);
    for (std::size_t k = begin; k < end; ++k) years.push_back(records[order[k]]);
    const smr::StationResult result = smr::SimulateStation(years, constants);
    for (std::size_t i = 0; i < result.years.size(); ++i) {
      PutYear(tables.years, begin + i, result.years[i], facts[order[begin + i]], i + 1);
    }
    PutStation(tables.stations, s, result, facts[order[begin]]);
  });
  return tables;
}

}  // namespace smr_python
