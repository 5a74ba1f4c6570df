// What a read gives: a record, a bad record (consumed whole, and told why
// where the reader can say), or the end of the input. Every reader of the
// system answers with it, from one field of a classic record to a whole
// climate input.
#pragma once

#include <cstdint>

namespace smr {

enum class ReadOutcome : std::uint8_t { Record, BadRecord, EndOfInput };

}  // namespace smr
