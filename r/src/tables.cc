/*
 * Builds the columns of one result table as R vectors and turns them into a data frame. The
 * constructor allocates the non-text vectors and keeps raw pointers to them, Put converts one
 * row's values and writes them through those pointers, PutTexts hooks in the two text columns, and
 * Frame adds the factor attributes. The order is construct, Put for each row, PutTexts, then
 * Frame. The column list is held by reference and must outlive the object.
 */
#include "tables.h"

#include <cmath>
#include <type_traits>

#include "climate_frame.h"
#include "smr/codes.h"

namespace smr_r {
namespace {

SEXPTYPE TypeOf(Kind kind) {
  switch (kind) {
    case Kind::Station:
    case Kind::Code:
      return STRSXP;
    case Kind::Real:
    case Kind::Degrees:
      return REALSXP;
    case Kind::Logical:
      return LGLSXP;
    case Kind::Integer:
    case Kind::Hemisphere:
    case Kind::Moisture:
    case Kind::Temperature:
      return INTSXP;
  }
  return INTSXP;
}

// Level k is the name of code k, as R's factors count from 1: the name at table[3] lands in
// levels[2].
template <std::size_t N>
Rcpp::CharacterVector Names(const std::array<std::string_view, N>& table) {
  // Code 0, missing, is NA in R rather than a level.
  Rcpp::CharacterVector levels(N - 1);
  for (std::size_t code = 1; code < N; ++code) {
    levels[static_cast<R_xlen_t>(code - 1)] = std::string(table[code]);
  }
  return levels;
}

// Only a YearSource can supply a year-table quantity, so the test for it is compiled for that
// source alone. A column without a quantity must have its `value` function set, since it is called
// without a check.
template <typename Source>
double ValueOf(const Column<Source>& column, const Source& source) {
  if constexpr (std::is_same_v<Source, YearSource>) {
    if (column.quantity) return QuantityValue(*column.quantity, source.year);
  }
  return column.value(source, column.index);
}

}  // namespace

Rcpp::CharacterVector MoistureLevels() { return Names(smr::MoistureCodeNames()); }
Rcpp::CharacterVector TemperatureLevels() { return Names(smr::TemperatureClassCodeNames()); }

template <typename Source>
TableVectors<Source>::TableVectors(const std::vector<Column<Source>>& columns, std::size_t rows)
    : columns_(columns),
      rows_(rows),
      vectors_(static_cast<R_xlen_t>(columns.size())),
      integers_(columns.size(), nullptr),
      doubles_(columns.size(), nullptr) {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const SEXPTYPE type = TypeOf(columns[c].kind);
    // Both pointers of a text column stay null, and its list element stays NULL until PutTexts
    // fills it.
    if (type == STRSXP) continue;  // PutTexts
    SEXP vector = Rf_allocVector(type, static_cast<R_xlen_t>(rows));
    vectors_[static_cast<R_xlen_t>(c)] = vector;  // protected from here on
    if (type == REALSXP) doubles_[c] = REAL(vector);
    if (type == INTSXP) integers_[c] = INTEGER(vector);
    // R stores logicals as ints, so they share integers_ with the integer and factor columns.
    if (type == LGLSXP) integers_[c] = LOGICAL(vector);
  }
}

// Runs on worker threads, so it uses the raw pointers and the NA values copied into members at
// construction, and makes no call into R. `row` isn't checked against the table's size.
template <typename Source>
void TableVectors<Source>::Put(std::size_t row, const Source& source) {
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Column<Source>& column = columns_[c];
    switch (column.kind) {
      case Kind::Station:
      case Kind::Code:
        break;
      case Kind::Integer:
      case Kind::Hemisphere:
        integers_[c][row] = static_cast<int>(ValueOf(column, source));
        break;
      case Kind::Moisture:
      case Kind::Temperature: {
        const int code = static_cast<int>(ValueOf(column, source));
        // The missing code has no level, so it has to become NA; other codes are already the
        // factor's integers.
        integers_[c][row] = code == smr::kMissingCode ? naInteger_ : code;
        break;
      }
      case Kind::Logical: {
        const double value = ValueOf(column, source);
        // Three states travel in one double: -1 gives NA, 0 gives FALSE and 1 gives TRUE.
        integers_[c][row] = value < 0.0 ? naLogical_ : (value != 0.0 ? 1 : 0);
        break;
      }
      case Kind::Real: {
        const double value = ValueOf(column, source);
        // Infinities become NA here as well as NaN, while Degrees below turns only NaN into NA.
        doubles_[c][row] = std::isfinite(value) ? value : naReal_;
        break;
      }
      case Kind::Degrees: {
        const double value = ValueOf(column, source);
        // As smr-batch writes them: no "-0".
        doubles_[c][row] = std::isnan(value) ? naReal_ : (value == 0.0 ? 0.0 : value);
        break;
      }
    }
  }
}

// Stores the vectors themselves without copying, so two tables given the same vector would share
// it.
template <typename Source>
void TableVectors<Source>::PutTexts(SEXP station, SEXP code) {
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Kind kind = columns_[c].kind;
    if (kind == Kind::Station) vectors_[static_cast<R_xlen_t>(c)] = station;
    if (kind == Kind::Code) vectors_[static_cast<R_xlen_t>(c)] = code;
  }
}

template <typename Source>
Rcpp::List TableVectors<Source>::Frame() {
  std::vector<std::string> names;
  names.reserve(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    names.push_back(columns_[c].name);
    SEXP vector = vectors_[static_cast<R_xlen_t>(c)];
    Rcpp::CharacterVector levels;
    switch (columns_[c].kind) {
      case Kind::Hemisphere:
        levels = Rcpp::CharacterVector::create("N", "S");
        break;
      case Kind::Moisture:
        levels = MoistureLevels();
        break;
      case Kind::Temperature:
        levels = TemperatureLevels();
        break;
      case Kind::Station:
      case Kind::Code:
      case Kind::Integer:
      case Kind::Real:
      case Kind::Degrees:
      case Kind::Logical:
        // Skips the attributes below, which only the factor columns take.
        continue;
    }
    // The class goes on last, once the integer vector has the levels that a factor needs.
    Rf_setAttrib(vector, R_LevelsSymbol, levels);
    Rf_setAttrib(vector, R_ClassSymbol, Rf_mkString("factor"));
  }
  return DataFrame(vectors_, names, rows_);
}

template class TableVectors<YearSource>;
template class TableVectors<StationSource>;

}  // namespace smr_r
