// Climate records in the classic 163-column layout, one line per
// station-year, and the reasons given for the lines that are skipped.
#pragma once

#include <string>
#include <string_view>

#include "input/station_year.h"
#include "smr/input.h"

namespace smr::input {

// Reads one line (line end removed) into a normalised record (degrees C,
// mm, hemisphere upper case). False with the reason when the line cannot be
// read (the columns, the field and their text), ends before the last column
// of its last monthly value (column 155: a line cut short, whose missing
// columns the classic program reads as zeros), or the model cannot use it
// (Describe).
[[nodiscard]] bool ClassicLineToStationYear(std::string_view line, smr::StationYear& record,
                                            std::string& reason);

// The facts of a line read into `record` (normalised): the code trimmed, the
// latitude's degrees and minutes as decimal degrees (negative in the
// south), the longitude likewise, negative for the letter W or w, positive
// for E or e, missing when its degree and minute columns are blank or its
// letter is any other.
RecordFacts ClassicFacts(std::string_view line, const smr::StationYear& record);

}  // namespace smr::input
