// Where R's climate table meets the model's records: smr-batch's CSV input
// columns as a data frame (what read_climate gives, from smr-batch's reader,
// smr/input.h), and the rows of such a frame made into records (what
// simulate takes, through the shared climate table, smr/climate_table.h).
#pragma once

#include <Rcpp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "smr/climate.h"
#include "smr/input.h"

namespace smr_r {

// The columns of a climate frame as the R side hands them over, each as
// long as `station`; a column that is NULL was not in the frame.
struct ClimateVectors {
  SEXP station = R_NilValue;  // character
  SEXP code = R_NilValue;     // character or NULL
  SEXP units = R_NilValue;    // character or NULL
  SEXP year = R_NilValue;     // double
  SEXP latitude = R_NilValue;
  SEXP longitude = R_NilValue;         // double or NULL
  SEXP whc = R_NilValue;               // double (NA: none) or NULL
  std::array<SEXP, 12> temperature{};  // t01 ... t12, double
  std::array<SEXP, 12> precipitation{};
};

struct ClimateRecords {
  std::vector<std::string> station;       // the station text of each row, as bytes
  std::vector<std::string> code;          // the id the tables show
  std::vector<smr::StationYear> records;  // normalised
  std::vector<std::optional<float>> whc;  // the row's own WHC; none: the run's
  std::string problem;                    // "climate row 3: ..." for the first bad row
};

// The rows as smr-batch's CSV reader makes records, checked on `threads`
// threads (0: every core); rows are named from 1. Stops at a bad row with
// `problem` set.
ClimateRecords ToRecords(const ClimateVectors& v, int threads);

// smr-batch's CSV input columns, one row a station-year, as the reader
// gives them: English units converted.
class ClimateColumns {
 public:
  void Add(const smr::input::InputRecord& record);
  // read_climate's data frame: station, code, year, latitude, longitude (NA
  // when missing), whc when any record gives one (NA where it does not),
  // t01 ... t12, p01 ... p12.
  Rcpp::List Frame() const;

 private:
  std::vector<std::string> station_;  // the whole text, as smr-batch's tables show it
  std::vector<std::string> code_;     // the whole id, blanks around it removed
  std::vector<std::int16_t> year_;
  std::vector<double> latitude_;   // decimal degrees as given
  std::vector<double> longitude_;  // NaN: missing
  std::vector<float> whc_;         // NaN: the run's
  bool anyWhc_ = false;
  std::vector<float> temperature_;    // 12 a row, January first, degrees C
  std::vector<float> precipitation_;  // 12 a row, mm
};

// A list with names and the attributes of a data frame of `rows` rows.
Rcpp::List DataFrame(Rcpp::List columns, const std::vector<std::string>& names, std::size_t rows);

}  // namespace smr_r
