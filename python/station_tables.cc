/*
 * Runs the model once per station, or once per station and WHC of a sweep, and spreads each result
 * over flat column vectors. SimulateTables sizes the vectors first, then lets the worker threads
 * compute row numbers from the station's place in the groups and write straight into those slots.
 * The year quantities are dispatched by kind at compile time from smr::kYearColumns, so the layout
 * follows that table. Two numberings run through the code: output rows, which follow the groups'
 * order, and input rows, reached through groups.order, which index the spans of Rows.
 */
#include "python/station_tables.h"

#include <cmath>
#include <utility>

#include "smr/codes.h"

namespace smr_python {

// The code tables of every front end that writes regimes as numbers.
std::int8_t MoistureCode(smr::MoistureRegime regime) {
  // The smr:: prefix matters: this function has the same name and parameter, so an unqualified
  // call would not simply pick the model's.
  return static_cast<std::int8_t>(smr::MoistureCode(regime));
}

// Takes the class alone, without the iso flag; PutStation stores that flag in a column of its own.
std::int8_t TemperatureCode(smr::TemperatureClass kind) {
  return static_cast<std::int8_t>(smr::TemperatureClassCode(kind));
}

std::array<std::int16_t, kCountColumns> YearCounts(const smr::YearResult& year) {
  std::array<std::int16_t, kCountColumns> counts{};
  // Moves on only at a Count column, so it is the column's place among the counts, not its place
  // in the whole table.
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

// Sizes every vector for n rows before any thread starts; a later resize could move the storage
// while workers write to it. Quantities with several values per row are stored row after row,
// hence the multiplied lengths.
void Resize(YearColumns& y, std::size_t n) {
  y.input.resize(n);
  y.code.resize(n);
  y.whc.resize(n);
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

// The same for the station table, where only the two condition vectors hold several values per
// row.
void Resize(StationColumns& s, std::size_t n) {
  s.input.resize(n);
  s.code.resize(n);
  s.whc.resize(n);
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

// As smr-batch writes it: no "-0".
double Degrees(double value) { return value == 0.0 ? 0.0 : value; }

// Column `I` of the year table into its kind's values of row `row`.
template <std::size_t I>
void PutValue(YearColumns& c, std::size_t row, const smr::YearResult& y) {
  // A constexpr reference lets the branches below test the column's kind at compile time, so only
  // the accessor that belongs to that kind is compiled for this I.
  constexpr const smr::YearColumn& column = smr::kYearColumns[I];
  constexpr std::size_t k = smr::PlaceInKind(I);
  if constexpr (column.kind == smr::ColumnKind::Real) {
    // Row-major place: were there 5 columns of a kind, place 3 of row 2 would be element 2 * 5 + 3
    // = 13. The other kinds use the same formula with their own width.
    c.reals[row * kRealColumns + k] = Real(column.Real(y));
  } else if constexpr (column.kind == smr::ColumnKind::Count) {
    c.counts[row * kCountColumns + k] = static_cast<std::int16_t>(column.Count(y));
  } else if constexpr (column.kind == smr::ColumnKind::Flag) {
    c.flags[row * kFlagColumns + k] = column.Flag(y);
  } else if constexpr (column.kind == smr::ColumnKind::TemperatureClass) {
    c.temperatureClasses[row * kTemperatureColumns + k] =
        smr_python::TemperatureCode(column.temperatureClass(y));
  } else {
    // Stops the build if a new kind is added without a branch here, instead of letting it be
    // treated as a moisture regime.
    static_assert(column.kind == smr::ColumnKind::MoistureRegime);
    c.moistureRegimes[row * kMoistureColumns + k] =
        smr_python::MoistureCode(column.moistureRegime(y));
  }
}

// Expands to one PutValue call per column index, since the index has to be a compile-time constant
// and an ordinary loop variable is not.
template <std::size_t... I>
void PutValues(YearColumns& c, std::size_t row, const smr::YearResult& y,
               std::index_sequence<I...>) {
  (PutValue<I>(c, row, y), ...);
}

// `row` is the output row and `input` the row of the caller's table; the two differ whenever the
// groups reorder the rows or a sweep repeats them. The caller must keep `y` and `input` on the
// same station-year.
void PutYear(YearColumns& c, std::size_t row, const smr::YearResult& y, const Rows& rows,
             std::size_t input, std::size_t position, float whc) {
  const smr::StationYear& r = y.record;
  c.input[row] = input;
  c.code[row] = rows.code[input];
  c.whc[row] = whc;
  c.year[row] = r.year;
  c.position[row] = static_cast<std::int32_t>(position);
  c.latitude[row] = Degrees(rows.latitude[input]);
  c.longitude[row] = Degrees(rows.longitude[input]);
  // Taken from the model's record, while the degrees above come from the table as it was given.
  c.hemisphere[row] = r.latitude.hemisphere == smr::Hemisphere::South ? 'S' : 'N';
  PutValues(c, row, y, std::make_index_sequence<smr::kYearColumns.size()>());
  for (std::size_t d = 0; d < smr::kDaysPerYear; ++d) {
    c.days[row * smr::kDaysPerYear + d] = static_cast<std::int8_t>(y.calendar[d]);
  }
}

// Needs at least one simulated year: front(), back() and the temperature regime are read without a
// check. `input` is the station's first row, which supplies the id and the coordinates for the
// whole station.
void PutStation(StationColumns& c, std::size_t row, const smr::StationResult& result,
                const Rows& rows, std::size_t input, float whc) {
  const smr::StationYear& first = result.years.front().record;
  c.input[row] = input;
  c.code[row] = rows.code[input];
  c.whc[row] = whc;
  c.latitude[row] = Degrees(rows.latitude[input]);
  c.longitude[row] = Degrees(rows.longitude[input]);
  c.firstYear[row] = first.year;
  // The last year in the order simulated; no maximum is searched for here.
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
    // A byte has no NaN, so a one-year station gets 0 here, the same as a condition that is not
    // frequent; the NaN in `frequency` or the value of `years` tells them apart.
    c.frequent[at] = counted && result.frequentConditions[k];
  }
  c.moistureRegime[row] = smr_python::MoistureCode(result.stationRegime);
}

}  // namespace

Tables SimulateTables(const smr::input::RowGroups& groups, const Rows& rows,
                      const smr::ModelConstants& constants, std::span<const float> sweep,
                      int threads, const BetweenBlocks& between) {
  Tables tables;
  const std::vector<std::size_t>& order = groups.order;
  const std::size_t stationCount = groups.stationStart.size();
  // Without a sweep there is still one run, with the station's own or the shared WHC.
  const std::size_t runs = sweep.empty() ? 1 : sweep.size();  // of each station
  Resize(tables.years, order.size() * runs);
  Resize(tables.stations, stationCount * runs);
  // A station ends where the next one starts, and the last ends with the order: starts {0, 3} over
  // 5 rows give the ranges 0 to 3 and 3 to 5, ends excluded.
  const auto stationEnd = [&](std::size_t s) {
    return s + 1 < stationCount ? groups.stationStart[s + 1] : order.size();
  };
  // Each station writes only its own rows, so the threads share nothing.
  ForEachInBlocks(
      stationCount, threads,
      [&](std::size_t s) { return (stationEnd(s) - groups.stationStart[s]) * runs; },
      [&](std::size_t s) {
        const std::size_t begin = groups.stationStart[s], end = stationEnd(s);
        std::vector<smr::StationYear> years;
        years.reserve(end - begin);
        // Gathers the station's records side by side, as its rows may lie scattered in the input.
        for (std::size_t k = begin; k < end; ++k) years.push_back(rows.records[order[k]]);
        // A private copy, because the WHC set below must not reach other stations or threads.
        smr::ModelConstants own = constants;
        // The first row speaks for the station, as its rows agree on the WHC. The emptiness test
        // comes first because the span may have no elements at all.
        if (!rows.whc.empty() && rows.whc[order[begin]]) own.wtc = *rows.whc[order[begin]];
        for (std::size_t run = 0; run < runs; ++run) {
          // Comes after the row's own WHC and so overrides it for each run.
          if (!sweep.empty()) own.wtc = sweep[run];
          const smr::StationResult result = smr::SimulateStation(years, own);
          // The station's rows for each WHC in turn.
          const std::size_t first = begin * runs + run * (end - begin);
          // A station that begins at 3 with 2 years and 2 runs fills rows 6 and 7 in run 0 (3 * 2
          // + 0 * 2) and rows 8 and 9 in run 1. This relies on the results keeping the order of
          // `years`, since year i is paired with input row order[begin + i].
          for (std::size_t i = 0; i < result.years.size(); ++i) {
            PutYear(tables.years, first + i, result.years[i], rows, order[begin + i], i + 1,
                    own.wtc);
          }
          // The runs of one station lie together: with 3 runs, station 2 in run 1 goes to row 2 *
          // 3 + 1 = 7.
          PutStation(tables.stations, s * runs + run, result, rows, order[begin], own.wtc);
        }
      },
      between);
  return tables;
}

}  // namespace smr_python
