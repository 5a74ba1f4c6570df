/*
 * Splits CSV text into records one character at a time, maps the header's names to column indexes,
 * and converts each later row into a station-year record. The header must be parsed first, because
 * the conversion looks up its fields through the resulting schema. The reader keeps only its input
 * and a running line number between calls. After a bad record it stands at the start of the next
 * one or at the end of the input, so the caller can report the reason and go on.
 */
#include "batch/csv_input.h"

#include <cmath>
#include <cstdio>

#include "batch/text.h"

namespace batch {
namespace {

// Drops the rest of the record after an error: up to the next line end
// outside quotes, counting the lines consumed.
void SkipRestOfRecord(ByteInput& input, std::int64_t& line, bool inQuotes) {
  for (int c = input.Get(); c >= 0; c = input.Get()) {
    // A doubled quote flips the state twice and so leaves it unchanged; it needs no case of its
    // own.
    if (c == '"') inQuotes = !inQuotes;
    if (c == '\n') {
      ++line;
      if (!inQuotes) return;
    }
  }
}

// After a record too long to keep: its fields go, so that the memory it
// took is not held for the rest of the input.
void ReleaseFields(CsvRow& row) { std::vector<std::string>().swap(row.fields); }

std::string Quoted(std::string_view text) {
  // At most 40 bytes of a field are shown, so a huge field cannot swamp the message.
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  if (text.size() > kShown) shown += "...";
  return "'" + shown + "'";
}

}  // namespace

CsvRead CsvReader::Next(CsvRow& row, std::string& reason) {
  while (true) {
    // Looking ahead here tells a finished input from an empty last record: "a,b\n" gives one
    // record, not two.
    if (input_.Peek() < 0) return CsvRead::End;
    // Taken before any field is read, because quoted line ends move line_ on within the record.
    row.line = line_;
    std::size_t count = 0;
    std::size_t bytes = 0;
    bool quotedAny = false;
    bool endOfRecord = false;
    while (!endOfRecord) {
      // Strings left from the previous row are cleared and filled again, which saves allocations;
      // the resize after the loop drops the surplus ones.
      if (row.fields.size() <= count) row.fields.emplace_back();
      std::string& field = row.fields[count++];
      field.clear();
      // A quote opens a quoted field only as its first character; in ab"c it is plain text.
      if (input_.Peek() == '"') {
        input_.Get();
        quotedAny = true;
        while (true) {
          const int c = input_.Get();
          if (c < 0) {
            // The whole rest of the input went into this field, so the next call returns End.
            row.fields.resize(count);
            reason = "unterminated quoted field";
            return CsvRead::BadRow;
          }
          if (c == '"') {
            // A second quote is consumed and c, still a quote, is stored once below. Otherwise
            // this was the closing quote.
            if (input_.Peek() != '"') break;
            input_.Get();
          } else if (c == '\n') {
            ++line_;
          }
          // The count covers stored bytes and separators over the whole record, not one field.
          // Exactly kMaxRecordBytes still passes. The skip starts inside quotes here, so that the
          // closing quote is not taken for an opening one.
          if (++bytes > kMaxRecordBytes) {
            SkipRestOfRecord(input_, line_, true);
            ReleaseFields(row);
            reason = "record longer than 1 MiB";
            return CsvRead::BadRow;
          }
          field.push_back(static_cast<char>(c));
        }
        const int after = input_.Get();
        if (after == '\r' && input_.Peek() == '\n') {
          input_.Get();
          ++line_;
          endOfRecord = true;
        } else if (after == '\n') {
          ++line_;
          endOfRecord = true;
        } else if (after < 0) {
          endOfRecord = true;
        } else if (after == ',' && ++bytes > kMaxRecordBytes) {
          SkipRestOfRecord(input_, line_, false);
          ReleaseFields(row);
          reason = "record longer than 1 MiB";
          return CsvRead::BadRow;
        } else if (after != ',') {
          // A comma within the bound matches no branch and the loop goes on to the next field.
          // Other text ends up here: after "x"y,2 the rest of the line is dropped.
          SkipRestOfRecord(input_, line_, false);
          reason = "text after the closing quote of field " + std::to_string(count);
          return CsvRead::BadRow;
        }
      } else {
        while (true) {
          const int c = input_.Get();
          if (c < 0) {
            if (!field.empty() && field.back() == '\r') field.pop_back();
            endOfRecord = true;
            break;
          }
          if (c == ',') {
            // A separator costs a field: it counts toward the bound too.
            if (++bytes > kMaxRecordBytes) {
              SkipRestOfRecord(input_, line_, false);
              ReleaseFields(row);
              reason = "record longer than 1 MiB";
              return CsvRead::BadRow;
            }
            break;
          }
          if (c == '\n') {
            ++line_;
            // The CR of a CR LF was stored as text before the LF was seen, so it comes off now.
            if (!field.empty() && field.back() == '\r') field.pop_back();
            endOfRecord = true;
            break;
          }
          if (++bytes > kMaxRecordBytes) {
            SkipRestOfRecord(input_, line_, false);
            ReleaseFields(row);
            reason = "record longer than 1 MiB";
            return CsvRead::BadRow;
          }
          field.push_back(static_cast<char>(c));
        }
      }
    }
    row.fields.resize(count);
    // A line holding only "" is a record with one empty field; quotedAny keeps it from being
    // skipped as blank.
    if (count == 1 && !quotedAny && row.fields[0].empty()) continue;  // an empty line
    return CsvRead::Row;
  }
}

bool ParseCsvHeader(const std::vector<std::string>& header, CsvSchema& schema, std::string& error) {
  schema = CsvSchema{};
  // The arrays start out as zeros, and 0 is a valid column index, so "not found" has to be set
  // explicitly.
  schema.temperature.fill(-1);
  schema.precipitation.fill(-1);
  struct Column {
    std::string name;
    // Points into the schema, so one search loop fills every member.
    int* index;
    bool required;
  };
  std::vector<Column> columns = {
      {"station", &schema.station, true},   {"year", &schema.year, true},
      {"latitude", &schema.latitude, true}, {"longitude", &schema.longitude, false},
      {"code", &schema.code, false},        {"units", &schema.units, false},
  };
  for (int m = 0; m < 12; ++m) {
    char name[4];
    std::snprintf(name, sizeof name, "t%02d", m + 1);
    columns.push_back({name, &schema.temperature[static_cast<std::size_t>(m)], true});
  }
  for (int m = 0; m < 12; ++m) {
    char name[4];
    std::snprintf(name, sizeof name, "p%02d", m + 1);
    columns.push_back({name, &schema.precipitation[static_cast<std::size_t>(m)], true});
  }
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = ToLowerAscii(Trim(header[i]));
    for (Column& column : columns) {
      if (column.name != name) continue;
      // An index already set means a second column of that name. Unknown names match no entry and
      // may repeat.
      if (*column.index >= 0) {
        error = "column '" + name + "' appears twice in the header";
        return false;
      }
      *column.index = static_cast<int>(i);
    }
  }
  std::string missing;
  // Missing names come out in the table's order, whatever the order of the header.
  for (const Column& column : columns) {
    if (column.required && *column.index < 0)
      missing += (missing.empty() ? "" : ", ") + column.name;
  }
  if (!missing.empty()) {
    error = "missing required column" +
            std::string(missing.find(',') == std::string::npos ? "" : "s") + ": " + missing;
    return false;
  }
  // Unknown columns count too, since a row must be as wide as the whole header.
  schema.fieldCount = header.size();
  return true;
}

void SplitDegrees(double angle, std::int32_t& degrees, std::int32_t& minutes, bool& negative) {
  // The sign is returned apart because zero degrees cannot carry it: -0.25 gives 0 degrees, 15
  // minutes, negative.
  negative = angle < 0.0;
  const double magnitude = std::fabs(angle);
  double whole = std::floor(magnitude);
  double rounded = std::round((magnitude - whole) * 60.0);
  // Minutes stay within 0 to 59: 41.9999 leaves 59.994, which rounds to 60 and becomes 42 degrees
  // 0 minutes.
  if (rounded >= 60.0) {
    whole += 1.0;
    rounded = 0.0;
  }
  degrees = static_cast<std::int32_t>(whole);
  minutes = static_cast<std::int32_t>(rounded);
}

bool CsvRowToStationYear(const CsvRow& row, const CsvSchema& schema, smr::StationYear& record,
                         std::string& reason) {
  // Must come first: the lookups below index the row without a bounds check.
  if (row.fields.size() != schema.fieldCount) {
    reason = std::to_string(row.fields.size()) + " fields where the header has " +
             std::to_string(schema.fieldCount);
    return false;
  }
  const auto field = [&](int index) -> const std::string& {
    return row.fields[static_cast<std::size_t>(index)];
  };
  // Filled locally and copied out at the end, so a rejected row leaves the caller's record
  // untouched.
  smr::StationYear r;
  const std::string& station = field(schema.station);
  if (station.empty()) {
    reason = "empty station name";
    return false;
  }
  r.stationName = station.substr(0, 16);
  r.stationName.resize(16, ' ');
  if (schema.code >= 0) {
    r.stationCode = field(schema.code).substr(0, 4);
    r.stationCode.resize(4, ' ');
  }

  std::int64_t year = 0;
  // The range is checked before the narrowing cast, which would turn 40000 into another year.
  if (!ParseInteger(field(schema.year), year) || year < INT16_MIN || year > INT16_MAX) {
    reason = "bad year " + Quoted(field(schema.year));
    return false;
  }
  r.year = static_cast<std::int16_t>(year);

  double latitude = 0.0;
  if (!ParseReal(field(schema.latitude), latitude) || latitude < -90.0 || latitude > 90.0) {
    reason = "bad latitude " + Quoted(field(schema.latitude)) + " (decimal degrees, -90 to 90)";
    return false;
  }
  bool south = false;
  SplitDegrees(latitude, r.latitudeDegrees, r.latitudeMinutes, south);
  r.hemisphere = south ? 'S' : 'N';

  // A blank longitude is treated like an absent column, and the record keeps its default values.
  if (schema.longitude >= 0 && !Trim(field(schema.longitude)).empty()) {
    double longitude = 0.0;
    if (!ParseReal(field(schema.longitude), longitude) || longitude < -180.0 || longitude > 180.0) {
      reason =
          "bad longitude " + Quoted(field(schema.longitude)) + " (decimal degrees, -180 to 180)";
      return false;
    }
    bool west = false;
    SplitDegrees(longitude, r.longitudeDegrees, r.longitudeMinutes, west);
    r.longitudeLetter = west ? 'W' : 'E';
  }

  // Metric holds when the column is absent or blank. English rows get a blank letter and their
  // values are stored unconverted.
  r.unitsLetter = 'M';
  if (schema.units >= 0) {
    const std::string units = ToLowerAscii(Trim(field(schema.units)));
    if (units == "english") {
      r.unitsLetter = ' ';
    } else if (!units.empty() && units != "metric") {
      reason = "bad units " + Quoted(field(schema.units)) + " (metric or english)";
      return false;
    }
  }

  // Temperature and precipitation are read month by month, so a bad p01 is reported before a bad
  // t02.
  for (std::size_t m = 0; m < 12; ++m) {
    const std::string& t = field(schema.temperature[m]);
    if (!ParseReal(t, r.temperature[m])) {
      char name[4];
      std::snprintf(name, sizeof name, "t%02d", static_cast<int>(m + 1));
      reason = "bad number in " + std::string(name) + ": " + Quoted(t);
      return false;
    }
    const std::string& p = field(schema.precipitation[m]);
    if (!ParseReal(p, r.precipitation[m])) {
      char name[4];
      std::snprintf(name, sizeof name, "p%02d", static_cast<int>(m + 1));
      reason = "bad number in " + std::string(name) + ": " + Quoted(p);
      return false;
    }
  }
  record = r;
  return true;
}

}  // namespace batch
