// What a climate record says about its station beyond what the model reads:
// the whole station id and the coordinates as they were given. The model's
// record keeps the classic fields (a 4-column code, whole degrees and
// minutes); the tables, the pictures and the page show these instead.
#pragma once

#include <optional>
#include <string>

namespace smr::input {

struct RecordFacts {
  std::string code;                 // the whole id, blanks around it removed
  double latitude = 0.0;            // signed decimal degrees, negative in the south
  std::optional<double> longitude;  // signed decimal degrees, negative in the west; none: missing
  friend bool operator==(const RecordFacts&, const RecordFacts&) = default;
};

}  // namespace smr::input
