// Fuzz target: the CSV block cutter against the sequential reader. The cut
// of every prefix lands where the reader ends a record whatever byte comes
// next, and the records of the blocks, each read as an input of its own,
// are the reader's: fields, reasons and lines. Input: a byte for the
// separator and the record bound, a byte for the block size, then the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "input/byte_input.h"
#include "input/csv_input.h"

namespace {

using smr::input::ByteInput;
using smr::input::CsvBlockEnd;
using smr::input::CsvReader;
using smr::input::CsvRow;

constexpr std::size_t kNone = std::string_view::npos;

struct Read {
  std::vector<std::size_t> ends;    // bytes consumed after each record
  std::vector<std::string> events;  // each record as text, lines from `firstLine`
  std::int64_t lines = 0;           // the reader's line at the end
};

Read ReadAll(std::string_view text, char separator, std::size_t bound, std::int64_t firstLine) {
  ByteInput input{std::string(text)};
  CsvReader reader(input, separator, firstLine, bound);
  CsvRow row;
  std::string reason;
  Read read;
  for (smr::ReadOutcome r = reader.Next(row, reason); r != smr::ReadOutcome::EndOfInput;
       r = reader.Next(row, reason)) {
    read.ends.push_back(static_cast<std::size_t>(input.consumed()));
    std::string event = std::to_string(row.line) + "-" + std::to_string(row.lastLine);
    if (row.lastLine < row.line) __builtin_trap();
    if (r == smr::ReadOutcome::BadRecord) {
      event += " bad " + reason;
    } else {
      for (const std::string& field : row.fields) event += "|" + field;
    }
    read.events.push_back(event);
  }
  read.lines = reader.line();
  return read;
}

// The record ends of `unread` that stay ends whatever follows it, as a cut
// that is not at the end may use them.
std::vector<std::size_t> KnownEnds(std::string_view unread, char separator, std::size_t bound) {
  std::vector<std::size_t> known;
  bool first = true;
  for (const char next : {'x', separator, '"', '\r', '\n'}) {
    std::vector<std::size_t> ends = ReadAll(std::string(unread) + next, separator, bound, 1).ends;
    std::erase_if(ends, [&](std::size_t end) { return end > unread.size(); });
    if (first) {
      known = ends;
      first = false;
      continue;
    }
    std::vector<std::size_t> both;
    std::set_intersection(known.begin(), known.end(), ends.begin(), ends.end(),
                          std::back_inserter(both));
    known = both;
  }
  return known;
}

std::size_t CutFrom(const std::vector<std::size_t>& ends, std::size_t size) {
  std::size_t cut = kNone;
  for (const std::size_t end : ends) {
    if (end > size) return cut != kNone ? cut : end;
    cut = end;
  }
  return cut;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  constexpr char kSeparators[] = {',', ';', '\t'};
  const char separator = kSeparators[(data[0] & 0x7F) % 3];
  // A small bound, met often, or the real one.
  const std::size_t bound =
      (data[0] & 0x80) != 0 ? CsvReader::kMaxRecordBytes : 1 + (data[0] & 0x7F) / 3;
  const std::size_t blockSize = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  const Read whole = ReadAll(text, separator, bound, 1);
  // At the end of the input: the reader's ends, and the end of the text.
  std::vector<std::size_t> ends = whole.ends;
  if (!text.empty() && (ends.empty() || ends.back() != text.size())) ends.push_back(text.size());
  for (const std::size_t s : {std::size_t{0}, blockSize, text.size() / 2, text.size()}) {
    if (CsvBlockEnd(text, s, separator, true, bound) != CutFrom(ends, s)) __builtin_trap();
  }
  // Prefixes, not at the end: only ends that no next byte can move. Three
  // lengths, from the input, so that the fuzzer moves them, within the first
  // 256 bytes (five reads each are the target's cost; the blocks below cut
  // longer prefixes).
  const std::size_t most = std::min<std::size_t>(text.size(), 256);
  const std::size_t lengths[] = {blockSize * 16 % (most + 1),
                                 (blockSize * 16 + most / 3) % (most + 1),
                                 most - (most == 0 ? 0 : 1)};
  for (const std::size_t length : lengths) {
    const std::string_view prefix = text.substr(0, length);
    const std::vector<std::size_t> known = KnownEnds(prefix, separator, bound);
    for (const std::size_t s : {std::size_t{0}, blockSize, length}) {
      if (CsvBlockEnd(prefix, s, separator, false, bound) != CutFrom(known, s)) __builtin_trap();
    }
  }
  // The blocks read one by one, each cut from what a reader holding 64 bytes
  // at a time (twice as many when no record ends within them) sees.
  std::vector<std::string> events;
  std::int64_t line = 1;
  std::string_view rest = text;
  std::size_t held = 64;
  while (!rest.empty()) {
    const bool atEnd = held >= rest.size();
    const std::size_t cut = CsvBlockEnd(rest.substr(0, held), blockSize, separator, atEnd, bound);
    if (cut == kNone) {
      if (atEnd) __builtin_trap();  // at the end the rest is always a block
      held *= 2;
      continue;
    }
    if (cut == 0 || cut > rest.size()) __builtin_trap();
    const Read block = ReadAll(rest.substr(0, cut), separator, bound, line);
    events.insert(events.end(), block.events.begin(), block.events.end());
    line = block.lines;
    rest.remove_prefix(cut);
    held = 64;
  }
  if (events != whole.events || line != whole.lines) __builtin_trap();
  return 0;
}
