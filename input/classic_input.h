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
[[nodiscard]] bool ClassicLineToRecord(std::string_view line, ClassicRecord& record,
                                       std::string& reason);

// The facts of a line read into `record` (normalised), as FactsOf gives
// them, but the longitude missing also when its degree and minute columns
// are blank.
RecordFacts ClassicFacts(std::string_view line, const ClassicRecord& record);

}  // namespace smr::input
