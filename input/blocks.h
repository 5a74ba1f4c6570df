// Input cut into blocks of whole records, so that the records of a block can
// be parsed on another thread than the one reading: the reading thread only
// finds where a block may end, and each block's records come back in input
// order, with their lines counted from the block's first line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "smr/input.h"

namespace smr::input {

// What the records of one block are, in input order.
class BlockSink {
 public:
  virtual ~BlockSink() = default;
  // A good record: its key, name, year and facts set (not its source or
  // line). `line` is where it starts, from 0 for the block's first line.
  // The sink may take the record's contents.
  virtual void Record(InputRecord& record, std::int64_t line) = 0;
  // A record that cannot be read or used, and why; it takes the lines from
  // `line` to `lastLine`, counted as `line` is.
  virtual void Bad(std::string_view reason, std::int64_t line, std::int64_t lastLine) = 0;
};

}  // namespace smr::input
