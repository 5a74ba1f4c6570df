/*
 * Converts climate data in both directions between R vectors and the model's records. Going in,
 * ToRecords reads the R strings and takes the data pointers on the calling thread, then has
 * workers check and convert the rows in chunks, each writing only to its own slots. Going out,
 * ClimateColumns collects one record per Add call in parallel vectors, and Frame copies them into
 * R columns. A missing optional number is carried as NaN inside and becomes NA only when the frame
 * is made.
 */
#include "climate_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

#include "r_text.h"
#include "smr/climate_table.h"
#include "workers.h"

namespace smr_r {
namespace {

// `month` counts from 0 and the name from 1, padded to two digits: 'p' with month 8 gives "p09".
std::string MonthName(char prefix, std::size_t month) {
  char name[8];
  std::snprintf(name, sizeof name, "%c%02d", prefix, static_cast<int>(month + 1));
  return name;
}

// A column that is NULL gives empty views, so callers can index the result without asking whether
// the column exists. The views own no text: the R vector has to outlive them.
std::vector<std::string_view> Texts(SEXP strings, std::size_t rows) {
  std::vector<std::string_view> texts(rows);
  if (strings == R_NilValue) return texts;
  for (std::size_t i = 0; i < rows; ++i) {
    texts[i] = Bytes(STRING_ELT(strings, static_cast<R_xlen_t>(i)));
  }
  return texts;
}

// Rows a worker converts at a time: a few dozen microseconds of work.
constexpr std::size_t kRowChunk = 4096;

}  // namespace

// The length of `station` sets the number of rows; the other vectors are read up to that length
// without a check of their own.
ClimateRecords ToRecords(const ClimateVectors& v, int threads) {
  ClimateRecords out;
  const auto rows = static_cast<std::size_t>(XLENGTH(v.station));
  // R's strings are read here, on R's thread; the workers see bytes only.
  out.station.resize(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    out.station[i] = Bytes(STRING_ELT(v.station, static_cast<R_xlen_t>(i)));
  }
  const std::vector<std::string_view> code = Texts(v.code, rows);
  const std::vector<std::string_view> units = Texts(v.units, rows);
  const double* year = REAL(v.year);
  const double* latitude = REAL(v.latitude);
  // A null pointer marks an absent column; the workers then read NaN for every row, the same as a
  // missing value.
  const double* longitude = v.longitude == R_NilValue ? nullptr : REAL(v.longitude);
  const double* whc = v.whc == R_NilValue ? nullptr : REAL(v.whc);
  // The pointers are fetched before the workers start, so that these touch plain arrays and make
  // no calls into R.
  std::array<const double*, 12> temperature{}, precipitation{};
  for (std::size_t m = 0; m < 12; ++m) {
    temperature[m] = REAL(v.temperature[m]);
    precipitation[m] = REAL(v.precipitation[m]);
  }

  // Full length from the start: each worker fills elements by row number, and nothing may be
  // reallocated meanwhile.
  out.code.resize(rows);
  out.records.resize(rows);
  out.whc.resize(rows);
  // Rounded up so that a partial chunk counts: 4097 rows make 2 chunks, no rows make none.
  const std::size_t chunks = (rows + kRowChunk - 1) / kRowChunk;
  // The first bad row of each chunk, so that the lowest is told whatever
  // the threads.
  std::vector<std::optional<std::pair<std::size_t, std::string>>> bad(chunks);
  ForEachIndexFromR(chunks, threads, [&](std::size_t chunk) {
    const std::size_t end = std::min(rows, (chunk + 1) * kRowChunk);
    // Reused from row to row, so every field used must be set again on each turn, also where its
    // column is absent.
    smr::input::ClimateRow row;
    for (std::size_t i = chunk * kRowChunk; i < end; ++i) {
      row.station = out.station[i];
      row.code = code[i];
      row.units = units[i];
      row.year = year[i];
      row.latitude = latitude[i];
      row.longitude = longitude ? longitude[i] : std::nan("");
      row.whc = whc ? whc[i] : std::nan("");  // NA is a NaN
      for (std::size_t m = 0; m < 12; ++m) {
        row.temperature[m] = temperature[m][i];
        row.precipitation[m] = precipitation[m][i];
      }
      // On success the record, the id and the WHC have been written to row i's slots; a returned
      // reason means that the row cannot be used.
      if (auto reason =
              smr::input::RowToStationYear(row, out.records[i], out.code[i], out.whc[i])) {
        // Ends this chunk only; the others run on. Rows go upwards within a chunk, so this is its
        // lowest bad row.
        bad[chunk] = {i, std::move(*reason)};
        return;
      }
    }
  });
  // Chunks follow row order, so the first one with an entry holds the lowest bad row: with indices
  // 5000 and 9000 bad, chunks 1 and 2 each have one, and row 5001 is reported.
  for (const auto& first : bad) {
    if (first) {
      out.problem = "climate row " + std::to_string(first->first + 1) + ": " + first->second;
      break;
    }
  }
  // With `problem` set, the rows after the bad one in its chunk were not converted, so the caller
  // must look at `problem` before using the records.
  return out;
}

// An Rcpp list is a handle, so the attributes are set on the caller's object too. `names` must
// have one entry per column, and each column `rows` elements.
Rcpp::List DataFrame(Rcpp::List columns, const std::vector<std::string>& names, std::size_t rows) {
  columns.attr("names") = Rcpp::wrap(names);
  columns.attr("class") = "data.frame";
  // The compact form of row names 1 to n.
  columns.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(rows));
  return columns;
}

void ClimateColumns::Add(const smr::input::InputRecord& record) {
  const smr::StationYear& y = record.year;
  station_.push_back(record.stationName);
  code_.push_back(record.facts.code);
  year_.push_back(y.year);
  latitude_.push_back(record.facts.latitude);
  longitude_.push_back(record.facts.longitude.value_or(std::nan("")));
  whc_.push_back(record.facts.whc.value_or(std::numeric_limits<float>::quiet_NaN()));
  // Once true it stays true: a single record with a WHC is enough to give the frame its whc
  // column.
  anyWhc_ = anyWhc_ || record.facts.whc.has_value();
  // Twelve values per record, in step with the other vectors; Frame depends on this when it
  // computes i * 12 + m.
  temperature_.insert(temperature_.end(), y.temperature.begin(), y.temperature.end());
  precipitation_.insert(precipitation_.end(), y.precipitation.begin(), y.precipitation.end());
}

Rcpp::List ClimateColumns::Frame() const {
  const std::size_t n = year_.size();
  const auto length = static_cast<R_xlen_t>(n);
  std::vector<std::string> names = {"station", "code", "year", "latitude", "longitude"};
  // Number of columns before the monthly ones, so t01 is at index 5 without a whc column and at 6
  // with it.
  const std::size_t head = anyWhc_ ? 6 : 5;
  Rcpp::List columns(static_cast<R_xlen_t>(head + 24));
  Rcpp::CharacterVector station(length), code(length);
  Rcpp::IntegerVector year(length);
  Rcpp::NumericVector latitude(length), longitude(length);
  for (std::size_t i = 0; i < n; ++i) {
    const auto at = static_cast<R_xlen_t>(i);
    SET_STRING_ELT(station, at, StringOf(station_[i]));
    SET_STRING_ELT(code, at, StringOf(code_[i]));
    year[at] = year_[i];
    latitude[at] = latitude_[i];
    // R tells NA from NaN, so a missing value is turned into NA explicitly.
    longitude[at] = std::isnan(longitude_[i]) ? NA_REAL : longitude_[i];
  }
  columns[0] = station;
  columns[1] = code;
  columns[2] = year;
  columns[3] = latitude;
  columns[4] = longitude;
  if (anyWhc_) {
    Rcpp::NumericVector whc(length);
    for (std::size_t i = 0; i < n; ++i) {
      whc[static_cast<R_xlen_t>(i)] = std::isnan(whc_[i]) ? NA_REAL : whc_[i];
    }
    columns[5] = whc;
    names.emplace_back("whc");
  }
  // Temperatures come first, then precipitation: k = 14 is month 2 of the second half, named
  // "p03", at column head + 14. Names are added in the same order as columns, which keeps the two
  // aligned.
  for (std::size_t k = 0; k < 24; ++k) {
    const bool isTemperature = k < 12;
    const std::size_t m = k % 12;
    const std::vector<float>& values = isTemperature ? temperature_ : precipitation_;
    Rcpp::NumericVector column(length);
    // Picks one month out of the row-wise store: March (m = 2) of row 2 is element 2 * 12 + 2 =
    // 26.
    for (std::size_t i = 0; i < n; ++i) column[static_cast<R_xlen_t>(i)] = values[i * 12 + m];
    columns[static_cast<R_xlen_t>(head + k)] = column;
    names.push_back(MonthName(isTemperature ? 't' : 'p', m));
  }
  return DataFrame(columns, names, n);
}

}  // namespace smr_r
