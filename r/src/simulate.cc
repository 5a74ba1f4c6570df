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
  const char* name = "whc";
  switch (bad->which) {
    case smr::Constant::Wtc:
      name = "whc";
      break;
    case smr::Constant::Fc:
      name = "fc";
      break;
    case smr::Constant::Fcd:
      name = "fcd";
      break;
  }
  return Rcpp::CharacterVector::create(std::string(name) + ": " + std::string(bad->reason));
}

// The tables of the climate columns (checked and coerced on the R side).
// tables: whether to make years, stations, calendars. A list of the three
// data frames (NULL where not asked for), the row-order warnings and the
// first bad row's message.
// [[Rcpp::export]]
Rcpp::List smr_simulate_table(Rcpp::List climate, bool byStation, double whc, double fc, double fcd,
                              int threads, Rcpp::LogicalVector tables) {
  const smr::ModelConstants constants{static_cast<float>(whc), static_cast<float>(fc),
                                      static_cast<float>(fcd)};
  const bool wantYears = tables[0], wantStations = tables[1], wantCalendars = tables[2];
  const smr_r::ClimateVectors vectors = Vectors(climate);
  smr_r::ClimateRecords rows = smr_r::ToRecords(vectors, threads);
  Rcpp::List out = Rcpp::List::create(
      Rcpp::Named("years") = R_NilValue, Rcpp::Named("stations") = R_NilValue,
      Rcpp::Named("calendars") = R_NilValue, Rcpp::Named("warnings") = Rcpp::CharacterVector(),
      Rcpp::Named("problem") = Rcpp::CharacterVector());
  if (!rows.problem.empty()) {
    out["problem"] = rows.problem;
    return out;
  }
  smr_r::StopOnInterrupt();

  std::vector<std::int16_t> year(rows.records.size());
  for (std::size_t i = 0; i < year.size(); ++i) year[i] = rows.records[i].year;
  const smr::input::RowGroups groups =
      smr::input::GroupRows(rows.station, year, rows.code, byStation,
                            {1, "sort the rows by station, or use group_by = \"station\""});
  out["warnings"] = Rcpp::wrap(groups.warnings);

  const std::vector<std::size_t>& order = groups.order;
  const std::size_t stationCount = groups.stationStart.size();
  const auto stationEnd = [&](std::size_t s) {
    return s + 1 < stationCount ? groups.stationStart[s + 1] : order.size();
  };
  using Years = smr_r::TableVectors<smr_r::YearSource>;
  using Stations = smr_r::TableVectors<smr_r::StationSource>;
  std::optional<Years> yearTable, calendarTable;
  std::optional<Stations> stationTable;
  if (wantYears) yearTable.emplace(smr_r::YearColumns(), order.size());
  if (wantCalendars) calendarTable.emplace(smr_r::CalendarColumns(), order.size());
  if (wantStations) stationTable.emplace(smr_r::StationColumns(), stationCount);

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
    const smr::StationResult result = smr::SimulateStation(records, constants);
    for (std::size_t i = 0; i < result.years.size(); ++i) {
      const std::size_t row = order[begin + i];
      const smr_r::YearSource source{result.years[i], latitude[row], longitudeOf(row),
                                     static_cast<std::int32_t>(i + 1)};
      if (yearTable) yearTable->Put(begin + i, source);
      if (calendarTable) calendarTable->Put(begin + i, source);
    }
    if (stationTable) {
      const std::size_t first = order[begin];
      stationTable->Put(s, {result, latitude[first], longitudeOf(first)});
    }
  };

  const int threadCount = smr::io::ThreadCount(threads, stationCount);
  const std::size_t blockYears = static_cast<std::size_t>(threadCount) * kYearsPerThreadBlock;
  for (std::size_t s = 0; s < stationCount;) {
    std::size_t e = s;
    for (std::size_t years = 0; e < stationCount && years < blockYears; ++e) {
      years += stationEnd(e) - groups.stationStart[e];
    }
    smr_r::ForEachIndexFromR(e - s, threadCount, [&](std::size_t i) { simulateStation(s + i); });
    s = e;
    smr_r::StopOnInterrupt();
  }

  // The texts, on R's thread: each row keeps its input's station string; an
  // id is made a string once for a run of rows that share it.
  const auto rowCount = static_cast<R_xlen_t>(order.size());
  Rcpp::CharacterVector stationColumn(rowCount), codeColumn(rowCount);
  {
    SEXP codes = vectors.code;
    SEXP lastString = R_BlankString;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t row = order[k];
      const auto at = static_cast<R_xlen_t>(k);
      SET_STRING_ELT(stationColumn, at, STRING_ELT(vectors.station, static_cast<R_xlen_t>(row)));
      const std::string& code = rows.code[row];
      if (k == 0 || code != rows.code[order[k - 1]]) {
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
    const auto count = static_cast<R_xlen_t>(stationCount);
    Rcpp::CharacterVector stationFirst(count), codeFirst(count);
    for (std::size_t s = 0; s < stationCount; ++s) {
      const auto first = static_cast<R_xlen_t>(groups.stationStart[s]);
      SET_STRING_ELT(stationFirst, static_cast<R_xlen_t>(s), STRING_ELT(stationColumn, first));
      SET_STRING_ELT(codeFirst, static_cast<R_xlen_t>(s), STRING_ELT(codeColumn, first));
    }
    stationTable->PutTexts(stationFirst, codeFirst);
    out["stations"] = stationTable->Frame();
  }
  return out;
}
