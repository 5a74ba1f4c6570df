// Station-years as a table of columns, the way a binding of the model into
// another language holds them (smr-batch's CSV input columns, as its
// reader, smr/input.h, gives them): one row made into a record as
// smr-batch's CSV reader makes one, and the rows grouped into stations with
// smr-batch's row-order warnings (smr/row_order.h), rows named by their
// position in the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "smr/climate.h"

namespace smr::input {

// One row of the columns as a caller holds it, before any check.
struct ClimateRow {
  std::string_view station;  // whole text; the model keeps the first 16 bytes
  std::string_view code;     // blanks around it ignored
  std::string_view units;    // "metric" (also empty) or "english", in any case
  double year = 0.0;         // a whole number, -32768 to 32767
  double latitude = 0.0;     // -90 to 90
  double longitude = 0.0;    // -180 to 180; NaN: none given
  // The row's water holding capacity, mm, as the model's constants check
  // takes it; NaN: none, the run's.
  double whc = std::numeric_limits<double>::quiet_NaN();
  std::array<double, 12> temperature{};
  std::array<double, 12> precipitation{};
};

// The record of `row` as smr-batch's CSV reader makes it (the latitude cut
// to the whole minute towards the equator, the values rounded to single
// precision), checked by the rules that make a CSV record bad and that the
// model's records must pass, then normalised to degrees C and mm; `code` is
// the id the tables show. None when the row can be simulated; else the
// reason, naming the column or the field ("latitude: 91 is outside -90 to
// 90 degrees", "precipitation of May is negative (-99.9), a missing value?").
[[nodiscard]] std::optional<std::string> RowToStationYear(const ClimateRow& row,
                                                          smr::StationYear& record,
                                                          std::string& code);
// The same with the row's own WHC, in single precision as smr-batch reads
// it ("whc: -5 is not above 0 mm" when it is no WHC).
[[nodiscard]] std::optional<std::string> RowToStationYear(const ClimateRow& row,
                                                          smr::StationYear& record,
                                                          std::string& code,
                                                          std::optional<float>& whc);

// How a binding's warnings name rows: "climate row 12: ..." and "(from row
// 11)", counted from `firstRow` (0 in Python, 1 in R); `remedy` ends the
// warning of a station whose rows are apart.
struct RowNaming {
  std::int64_t firstRow = 0;
  std::string_view remedy;
};

// The rows grouped into stations as smr-batch groups its records:
// consecutive rows with the same station text form one station; with
// `byStation` every row of a text does, wherever it stands (--group-by
// station: stations in the order of their first row, each one's years
// sorted stably). `code` is the tables' id of each row, for the warnings.
//
// With `whc`, a station whose rows give different WHCs is refused as
// smr-batch refuses it (smr::input::WhcAgreement): left out, with its
// message in `refusals`.
struct RowGroups {
  std::vector<std::size_t> order;         // the rows in the order simulated
  std::vector<std::size_t> stationStart;  // where each station starts in `order`
  std::vector<std::string> warnings;      // smr-batch's row-order warnings
  std::vector<std::string> refusals;      // in the order of the rows that disagree
};
struct RowWhcs {
  std::span<const std::optional<float>> whc;  // of each row; none: the run's
  float runWhc = 0.0f;
};
RowGroups GroupRows(std::span<const std::string> station, std::span<const std::int16_t> year,
                    std::span<const std::string> code, bool byStation, const RowNaming& naming,
                    const std::optional<RowWhcs>& whc = std::nullopt);

}  // namespace smr::input
