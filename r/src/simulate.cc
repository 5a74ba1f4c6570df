// simulate(): the rows of a climate frame grouped into stations as
// smr-batch groups them and simulated in blocks of stations on the worker
// pool, each station's rows written straight into the R vectors of the
// tables; R's interrupt is checked between blocks.
#include <Rcpp.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "climate_frame.h"
#include "columns.h"
#include "r_text.h"
#include "smr/climate_table.h"
#include "smr/io/worker_pool.h"
#include "smr/model.h"
#include "tables.h"
#include "workers.h"

namespace {

// Station-years a thread simulates between two checks of the interrupt:
// some 50 ms of work, long enough that starting the threads costs nothing
// to speak of.
constexpr std::size_t kYearsPerThreadBlock = 32768;

SEXP Column(const Rcpp::List& climate, const char* name) {
  return climate.containsElementNamed(name) ? SEXP(climate[name]) : R_NilValue;
}

std::string MonthName(char prefix, std::size_t month) {
  char name[8];
  std::snprintf(name, sizeof name, "%c%02d", prefix, static_cast<int>(month + 1));
  return name;
}

smr_r::ClimateVectors Vectors(const Rcpp::List& climate) {
  smr_r::ClimateVectors v;
  v.station = Column(climate, "station");
  v.code = Column(climate, "code");
  v.units = Column(climate, "units");
  v.year = Column(climate, "year");
  v.latitude = Column(climate, "latitude");
  v.longitude = Column(climate, "longitude");
  v.whc = Column(climate, "whc");
  for (std::size_t m = 0; m < 12; ++m) {
    v.temperature[m] = Column(climate, MonthName('t', m).c_str());
    v.precipitation[m] = Column(climate, MonthName('p', m).c_str());
  }
  return v;
}

}  // namespace

// The model's check of the three constants: its message, or none.
// [[Rcpp::export]]
Rcpp::CharacterVector smr_check_constants(double whc, double fc, double fcd) {
  const smr::ModelConstants constants{static_cast<float>(whc), static_cast<float>(fc),
                                      static_cast<float>(fcd)};
  const std::optional<smr::BadConstant> bad = smr::CheckConstants(constants);
  if (!bad) return Rcpp::CharacterVector();
  return Rcpp::CharacterVector::create(std::string(smr::ConstantName(bad->which)) + ": " +
                                       std::string(bad->reason));
}

// The tables of the climate columns (checked and coerced on the R side).
// sweep: empty, or the WHCs to simulate every station with in turn (the
// rows' own WHCs then unused). tables: whether to make years, stations,
// calendars. A list of the three data frames (NULL where not asked for),
// the row-order warnings, the first bad row's message and the refusals of
// stations whose rows disagree on their WHC; with `strict` a refusal leaves
// every table out.
// [[Rcpp::export]]
Rcpp::List smr_simulate_table(const Rcpp::List& climate, bool byStation, double whc,
                              const Rcpp::NumericVector& sweep, double fc, double fcd, int threads,
                              Rcpp::LogicalVector tables, bool strict) {
  const smr::ModelConstants constants{static_cast<float>(whc), static_cast<float>(fc),
                                      static_cast<float>(fcd)};
  std::vector<float> sweepWhc;
  sweepWhc.reserve(static_cast<std::size_t>(sweep.size()));
  for (const double value : sweep) sweepWhc.push_back(static_cast<float>(value));
  const bool wantYears = tables[0], wantStations = tables[1], wantCalendars = tables[2];
  const smr_r::ClimateVectors vectors = Vectors(climate);
  smr_r::ClimateRecords rows = smr_r::ToRecords(vectors, threads);
  Rcpp::List out = Rcpp::List::create(
      Rcpp::Named("years") = R_NilValue, Rcpp::Named("stations") = R_NilValue,
      Rcpp::Named("calendars") = R_NilValue, Rcpp::Named("warnings") = Rcpp::CharacterVector(),
      Rcpp::Named("problem") = Rcpp::CharacterVector(),
      Rcpp::Named("refusals") = Rcpp::CharacterVector());
  if (!rows.problem.empty()) {
    out["problem"] = rows.problem;
    return out;
  }
  smr_r::StopOnInterrupt();

  std::vector<std::int16_t> year(rows.records.size());
  for (std::size_t i = 0; i < year.size(); ++i) year[i] = rows.records[i].year;
  // A sweep gives every station each WHC: the rows' own are not used.
  const bool whcColumn = vectors.whc != R_NilValue;
  std::optional<smr::input::RowWhcs> ownWhc;
  if (whcColumn && sweepWhc.empty()) ownWhc = smr::input::RowWhcs{rows.whc, constants.wtc};
  const smr::input::RowGroups groups =
      smr::input::GroupRows(rows.station, year, rows.code, byStation,
                            {1, "sort the rows by station, or use group_by = \"station\""}, ownWhc);
  out["warnings"] = Rcpp::wrap(groups.warnings);
  out["refusals"] = Rcpp::wrap(groups.refusals);
  if (strict && !groups.refusals.empty()) return out;

  const std::vector<std::size_t>& order = groups.order;
  const std::size_t stationCount = groups.stationStart.size();
  const std::size_t runs = sweepWhc.empty() ? 1 : sweepWhc.size();  // of each station
  const auto stationEnd = [&](std::size_t s) {
    return s + 1 < stationCount ? groups.stationStart[s + 1] : order.size();
  };
  // The input row of each row of the year tables: each station's rows for
  // each WHC in turn.
  std::vector<std::size_t> input;
  input.reserve(order.size() * runs);
  for (std::size_t s = 0; s < stationCount; ++s) {
    for (std::size_t run = 0; run < runs; ++run) {
      input.insert(input.end(), order.begin() + static_cast<std::ptrdiff_t>(groups.stationStart[s]),
                   order.begin() + static_cast<std::ptrdiff_t>(stationEnd(s)));
    }
  }
  const auto firstRowOf = [&](std::size_t s, std::size_t run) {
    const std::size_t begin = groups.stationStart[s];
    return begin * runs + run * (stationEnd(s) - begin);
  };
  const bool withWhc = whcColumn || !sweepWhc.empty();
  using Years = smr_r::TableVectors<smr_r::YearSource>;
  using Stations = smr_r::TableVectors<smr_r::StationSource>;
  std::optional<Years> yearTable, calendarTable;
  std::optional<Stations> stationTable;
  if (wantYears) yearTable.emplace(smr_r::YearColumns(withWhc), input.size());
  if (wantCalendars) calendarTable.emplace(smr_r::CalendarColumns(withWhc), input.size());
  if (wantStations) stationTable.emplace(smr_r::StationColumns(withWhc), stationCount * runs);

  const double* latitude = REAL(vectors.latitude);
  const double* longitude = vectors.longitude == R_NilValue ? nullptr : REAL(vectors.longitude);
  const auto longitudeOf = [&](std::size_t row) {
    return longitude ? longitude[row] : std::nan("");
  };
  const auto simulateStation = [&](std::size_t s) {
    const std::size_t begin = groups.stationStart[s], end = stationEnd(s);
    std::vector<smr::StationYear> records;
    records.reserve(end - begin);
    for (std::size_t k = begin; k < end; ++k) records.push_back(rows.records[order[k]]);
    // The station's own WHC where its rows give one (they agree).
    smr::ModelConstants own = constants;
    if (ownWhc && rows.whc[order[begin]]) own.wtc = *rows.whc[order[begin]];
    for (std::size_t run = 0; run < runs; ++run) {
      if (!sweepWhc.empty()) own.wtc = sweepWhc[run];
      const smr::StationResult result = smr::SimulateStation(records, own);
      const std::size_t first = firstRowOf(s, run);
      for (std::size_t i = 0; i < result.years.size(); ++i) {
        const std::size_t row = order[begin + i];
        const smr_r::YearSource source{result.years[i], latitude[row], longitudeOf(row),
                                       static_cast<std::int32_t>(i + 1), own.wtc};
        if (yearTable) yearTable->Put(first + i, source);
        if (calendarTable) calendarTable->Put(first + i, source);
      }
      if (stationTable) {
        const std::size_t row = order[begin];
        stationTable->Put(s * runs + run, {result, latitude[row], longitudeOf(row), own.wtc});
      }
    }
  };

  const int threadCount = smr::io::ThreadCount(threads, stationCount);
  const std::size_t blockYears = static_cast<std::size_t>(threadCount) * kYearsPerThreadBlock;
  for (std::size_t s = 0; s < stationCount;) {
    std::size_t e = s;
    for (std::size_t years = 0; e < stationCount && years < blockYears; ++e) {
      years += (stationEnd(e) - groups.stationStart[e]) * runs;
    }
    smr_r::ForEachIndexFromR(e - s, threadCount, [&](std::size_t i) { simulateStation(s + i); });
    s = e;
    smr_r::StopOnInterrupt();
  }

  // The texts, on R's thread: each row keeps its input's station string; an
  // id is made a string once for a run of rows that share it.
  const auto rowCount = static_cast<R_xlen_t>(input.size());
  Rcpp::CharacterVector stationColumn(rowCount), codeColumn(rowCount);
  {
    SEXP codes = vectors.code;
    SEXP lastString = R_BlankString;
    for (std::size_t k = 0; k < input.size(); ++k) {
      const std::size_t row = input[k];
      const auto at = static_cast<R_xlen_t>(k);
      SET_STRING_ELT(stationColumn, at, STRING_ELT(vectors.station, static_cast<R_xlen_t>(row)));
      const std::string& code = rows.code[row];
      if (k == 0 || code != rows.code[input[k - 1]]) {
        SEXP given =
            codes == R_NilValue ? R_BlankString : STRING_ELT(codes, static_cast<R_xlen_t>(row));
        lastString =
            given != NA_STRING && smr_r::Bytes(given) == code ? given : smr_r::StringOf(code);
      }
      SET_STRING_ELT(codeColumn, at, lastString);  // protected from here on
    }
  }
  if (yearTable) {
    yearTable->PutTexts(stationColumn, codeColumn);
    out["years"] = yearTable->Frame();
  }
  if (calendarTable) {
    // A column of its own: R's frames share no vector that one could change.
    const Rcpp::CharacterVector stationCopy(Rf_duplicate(stationColumn));
    const Rcpp::CharacterVector codeCopy(Rf_duplicate(codeColumn));
    calendarTable->PutTexts(stationCopy, codeCopy);
    out["calendars"] = calendarTable->Frame();
  }
  if (stationTable) {
    const auto count = static_cast<R_xlen_t>(stationCount * runs);
    Rcpp::CharacterVector stationFirst(count), codeFirst(count);
    for (std::size_t s = 0; s < stationCount; ++s) {
      for (std::size_t run = 0; run < runs; ++run) {
        const auto first = static_cast<R_xlen_t>(firstRowOf(s, run));
        const auto at = static_cast<R_xlen_t>(s * runs + run);
        SET_STRING_ELT(stationFirst, at, STRING_ELT(stationColumn, first));
        SET_STRING_ELT(codeFirst, at, STRING_ELT(codeColumn, first));
      }
    }
    stationTable->PutTexts(stationFirst, codeFirst);
    out["stations"] = stationTable->Frame();
  }
  return out;
}
