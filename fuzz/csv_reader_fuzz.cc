// Fuzz target: smr-batch's CSV reader over the whole input, its header and
// every row made a record. Every call consumes input or ends it, no record
// holds more than its bound, and line numbers only grow.
#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/byte_input.h"
#include "batch/csv_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the separator, so that every dialect is explored.
  constexpr char kSeparators[] = {',', ';', '\t'};
  const char separator = size > 0 ? kSeparators[data[0] % 3] : ',';
  const batch::CsvDialect dialect = batch::DialectOf(separator);
  batch::ByteInput bytes(std::string(reinterpret_cast<const char*>(data), size));
  batch::CsvReader reader(bytes, separator);
  batch::CsvRow row;
  batch::CsvSchema schema;
  bool haveSchema = false;
  bool first = true;
  std::int64_t lastLine = 0;
  std::string reason;
  for (std::size_t calls = 0;; ++calls) {
    if (calls > size + 1) __builtin_trap();  // a call that consumed nothing
    reason.clear();
    const batch::CsvRead read = reader.Next(row, reason);
    if (read == batch::CsvRead::End) break;
    if (row.line <= lastLine) __builtin_trap();
    lastLine = row.line;
    if (read == batch::CsvRead::BadRow) {
      if (reason.empty()) __builtin_trap();  // a bad row always says why
      continue;
    }
    std::size_t held = 0;
    for (const std::string& field : row.fields) held += field.size();
    if (held > batch::CsvReader::kMaxRecordBytes) __builtin_trap();
    if (first) {
      std::string error;
      haveSchema = batch::ParseCsvHeader(row.fields, schema, error);
      if (!haveSchema && error.empty()) __builtin_trap();
      first = false;
      continue;
    }
    if (!haveSchema) continue;
    smr::StationYear record;
    batch::RecordFacts facts;
    if (!batch::CsvRowToStationYear(row, schema, dialect, record, facts, reason) &&
        reason.empty()) {
      __builtin_trap();
    }
  }
  return 0;
}
