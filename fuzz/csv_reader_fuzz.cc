// Fuzz target: the CSV reader of the shared climate input over the whole
// input, its header and every row made a record. Every call consumes input or
// ends it, no record holds more than its bound, and line numbers only grow.
#include <cstddef>
#include <cstdint>
#include <string>

#include "input/byte_input.h"
#include "input/csv_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the separator, so that every dialect is explored.
  constexpr char kSeparators[] = {',', ';', '\t'};
  const char separator = size > 0 ? kSeparators[data[0] % 3] : ',';
  const smr::input::CsvDialect dialect = smr::input::DialectOf(separator);
  smr::input::ByteInput bytes(std::string(reinterpret_cast<const char*>(data), size));
  smr::input::CsvReader reader(bytes, separator);
  smr::input::CsvRow row;
  smr::input::CsvSchema schema;
  bool haveSchema = false;
  bool first = true;
  std::int64_t lastLine = 0;
  std::string reason;
  for (std::size_t calls = 0;; ++calls) {
    if (calls > size + 1) __builtin_trap();  // a call that consumed nothing
    reason.clear();
    const smr::ReadOutcome read = reader.Next(row, reason);
    if (read == smr::ReadOutcome::EndOfInput) break;
    if (row.line <= lastLine) __builtin_trap();
    lastLine = row.line;
    if (read == smr::ReadOutcome::BadRecord) {
      if (reason.empty()) __builtin_trap();  // a bad row always says why
      continue;
    }
    std::size_t held = 0;
    for (const std::string& field : row.fields) held += field.size();
    if (held > smr::input::CsvReader::kMaxRecordBytes) __builtin_trap();
    if (first) {
      std::string error;
      haveSchema = smr::input::ParseCsvHeader(row.fields, schema, error);
      if (!haveSchema && error.empty()) __builtin_trap();
      first = false;
      continue;
    }
    if (!haveSchema) continue;
    smr::input::ClassicRecord record;
    smr::input::RecordFacts facts;
    if (!smr::input::CsvRowToStationYear(row, schema, dialect, record, facts, reason) &&
        reason.empty()) {
      __builtin_trap();
    }
  }
  return 0;
}
