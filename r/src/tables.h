// The R vectors of one of smr-batch's tables, allocated on R's thread and
// filled row by row by the workers through plain pointers (the workers
// never call R), then made a data frame on R's thread: the text columns
// taken from the input rows' strings, the factors given their levels.
#pragma once

#include <Rcpp.h>

#include <cstddef>
#include <string>
#include <vector>

#include "columns.h"

namespace smr_r {

template <typename Source>
class TableVectors {
 public:
  TableVectors(const std::vector<Column<Source>>& columns, std::size_t rows);

  // Worker-safe: every row is written by one worker alone.
  void Put(std::size_t row, const Source& source);

  // The text columns: character vectors of the station and the id of each
  // row.
  void PutTexts(SEXP station, SEXP code);

  Rcpp::List Frame();

 private:
  const std::vector<Column<Source>>& columns_;
  std::size_t rows_;
  Rcpp::List vectors_;
  std::vector<int*> integers_;  // per column; null for others
  std::vector<double*> doubles_;
  const double naReal_ = NA_REAL;
  const int naInteger_ = NA_INTEGER;
  const int naLogical_ = NA_LOGICAL;
};

extern template class TableVectors<YearSource>;
extern template class TableVectors<StationSource>;

// The factor levels: the whole-word names in the code tables' order.
Rcpp::CharacterVector MoistureLevels();
Rcpp::CharacterVector TemperatureLevels();

}  // namespace smr_r
