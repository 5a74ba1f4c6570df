// The columns of smr-batch's three tables (--years, --stations,
// --calendars) as the R package gives them: each column's name in the
// tables' order, the R type it takes and where its value comes from. A
// year's quantities are the model's year table (smr/year_columns.h); the
// station's own columns, the station table and the days are listed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "smr/model.h"
#include "smr/year_columns.h"

namespace smr_r {

// What an R column holds. Integer, Logical and the factors are R integers,
// Real and Degrees R doubles.
enum class Kind : std::uint8_t {
  Station,      // the station text of the input row: character
  Code,         // the station id the tables show: character
  Integer,      // a count, a year, a position
  Real,         // a single-precision value, widened exactly; not finite: NA
  Degrees,      // a coordinate as given; NaN: NA
  Logical,      // 1 true, 0 false, below 0 NA
  Hemisphere,   // factor of N and S: 1 N, 2 S
  Moisture,     // factor of the moisture regime names: the code, 0 NA
  Temperature,  // factor of the temperature class names: the code, 0 NA
};

// One station-year as its rows are made.
struct YearSource {
  const smr::YearResult& year;
  double latitude;   // as given
  double longitude;  // as given; NaN: missing
  std::int32_t position;
  float whc;  // the WHC it was simulated with
};

// One station as its row is made.
struct StationSource {
  const smr::StationResult& station;
  double latitude;  // of its first year, as given
  double longitude;
  float whc;
};

template <typename Source>
struct Column {
  std::string name;
  Kind kind;
  // The value in the kind's terms; none for the two texts and for a
  // quantity of the year table, which `quantity` reads.
  double (*value)(const Source& source, std::size_t index) = nullptr;
  std::size_t index = 0;  // the day, condition or text's number, for the numbered columns
  const smr::YearColumn* quantity = nullptr;
};

using YearColumn = Column<YearSource>;
using StationColumn = Column<StationSource>;

// `withWhc`: with a whc column after code, as smr-batch's tables have one
// for a sweep or an input that gives each station its WHC.
const std::vector<YearColumn>& YearColumns(bool withWhc);
const std::vector<StationColumn>& StationColumns(bool withWhc);
const std::vector<YearColumn>& CalendarColumns(bool withWhc);

// The value of a year-table quantity in Kind's terms, and its Kind.
double QuantityValue(const smr::YearColumn& quantity, const smr::YearResult& year);
Kind QuantityKind(const smr::YearColumn& quantity);

}  // namespace smr_r
