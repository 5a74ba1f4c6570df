// A fast reader of the classic 163-column climate line, for the reader
// thread: it reads the fields straight from their fixed columns instead of
// walking the record layout through the generic record layer, and gives the
// generic reader's result bit for bit.
#pragma once

#include <string_view>

#include "input/station_year.h"

namespace smr::input {

// Reads one line (line end removed) as ParseClassicRecord would. True
// only when that reader would return a record; `record` then holds the same
// fields as read (not normalised), floats and the sign of zero included.
// False when the line cannot be read or the model cannot use it: `record` is
// untouched and the caller takes the generic path, which gives the reason.
// Allocates nothing once the record's strings have their 16 and 4 columns.
[[nodiscard]] bool FastParseClassicRecord(std::string_view line, ClassicRecord& record);

}  // namespace smr::input
