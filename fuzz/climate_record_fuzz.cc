// Fuzz target: the climate record reader on every line of the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/station_year.h"

// Cuts the input at newlines as a text file would be read, dropping one carriage return before
// each. Text after the last newline is a line too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A new record for each line, so nothing carries over from the one before.
    smr::input::ClassicRecord record;
    if (smr::input::ParseClassicRecord(line, record) == smr::ReadOutcome::Record) {
      smr::input::NormaliseClassicRecord(record);
      const smr::input::RecordFacts facts = smr::input::FactsOf(record);
      if (smr::FindUnusable(smr::input::ToStationYear(record, facts, record.stationName)))
        __builtin_trap();  // usable once read stays usable
    }
    // Needed before the next step: npos + 1 is 0, which would remove nothing and loop forever.
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return 0;
}
