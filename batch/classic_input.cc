/*
 * Turns one fixed-column line into a station-year record, trying a fast parser first and the
 * descriptor-driven reader only for the lines it declines. Both paths end in the same
 * normalisation. When the reader also rejects the line, it is read again field by field, only to
 * word the reason. If the fields tried all fit, the values as read, not yet normalised, go through
 * the usability rules.
 */
#include "batch/classic_input.h"

#include <array>
#include <cstdio>
#include <span>

#include "batch/classic_fast.h"
#include "batch/text.h"
#include "records/edit_list.h"
#include "records/fields.h"

namespace batch {
namespace {

constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

// The columns of one field (first column from 1), clipped to the line.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t width) {
  // substr throws when its start lies past the end, so a line too short for the field gives an
  // empty view. A field cut off midway keeps what is there: columns 21-22 of a 21-character line
  // give one character.
  if (line.size() < first) return {};
  return line.substr(first - 1, width);
}

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::string ColumnRange(std::size_t first, std::size_t width) {
  return "columns " + std::to_string(first) + "-" + std::to_string(first + width - 1);
}

// Reads one field alone by its edit descriptor; false when it does not fit.
template <typename T>
bool ReadField(std::string_view text, const char* edit, T& value) {
  value = T{};
  // A field wholly past the end of a short line counts as zero, so the line is not blamed for
  // columns it never had.
  if (text.empty()) return true;
  const records::EditList list(edit);
  records::SingleLine source(text);
  const records::InItem items[] = {records::InItem(value)};
  return records::ParseRecords(list, source, items) == records::ReadOutcome::Ok;
}

// The fields of a line that the reader rejected, read one by one to find
// which one does not fit its descriptor, then the usability rules.
std::string DescribeBadLine(std::string_view line) {
  if (Trim(line).empty()) return "blank line";
  struct IntegerField {
    std::size_t first, width;
    const char* edit;
    const char* name;
  };
  const IntegerField kIntegers[] = {
      {21, 2, "(I2)", "latitude degrees"},
      {23, 2, "(I2)", "latitude minutes"},
      {26, 2, "(I2)", "longitude degrees"},
      {28, 2, "(I2)", "longitude minutes"},
      {156, 3, "(I3)", "year"},
      {159, 3, "(I3)", "spare number"},
  };
  // The integers are tried before the real numbers, so a bad year in column 156 is reported ahead
  // of a bad elevation in column 31.
  for (const IntegerField& f : kIntegers) {
    std::int32_t value = 0;
    const std::string_view text = Columns(line, f.first, f.width);
    if (!ReadField(text, f.edit, value)) {
      return ColumnRange(f.first, f.width) + " (" + f.name + ") do not hold an integer: '" +
             std::string(text) + "'";
    }
  }
  float elevation = 0.0f;
  if (!ReadField(Columns(line, 31, 5), "(F5.1)", elevation)) {
    return "columns 31-35 (elevation) do not hold a number: '" + std::string(Columns(line, 31, 5)) +
           "'";
  }
  smr::StationYear asRead;
  const auto readMonths = [&](std::size_t first, std::array<float, 12>& values,
                              const char* what) -> std::string {
    for (std::size_t m = 0; m < 12; ++m) {
      // Twelve fields of five columns lie side by side: from 36, March (m = 2) starts at 46 and
      // December ends at 95, just before the temperatures.
      const std::size_t column = first + 5 * m;
      const std::string_view text = Columns(line, column, 5);
      if (!ReadField(text, "(F5.1)", values[m])) {
        return ColumnRange(column, 5) + " (" + what + " of " + kMonths[m] +
               ") do not hold a number: '" + std::string(text) + "'";
      }
    }
    return {};
  };
  if (std::string bad = readMonths(36, asRead.precipitation, "precipitation"); !bad.empty())
    return bad;
  if (std::string bad = readMonths(96, asRead.temperature, "temperature"); !bad.empty()) return bad;
  // Column 25 is index 24. A line that stops short of a letter gives a blank, which for the
  // hemisphere is then reported as such.
  asRead.hemisphere = line.size() >= 25 ? line[24] : ' ';
  asRead.unitsLetter = line.size() >= 162 ? line[161] : ' ';
  std::string unusable = DescribeUnusable(asRead);
  return unusable.empty() ? "unreadable record" : unusable;
}

}  // namespace

bool ClassicLineToStationYear(std::string_view line, smr::StationYear& record,
                              std::string& reason) {
  // The generic reader stays the judge of every line the fast one declines.
  if (FastParseStationYear(line, record)) {
    run::NormaliseStationYear(record);
    return true;
  }
  if (run::ParseStationYear(line, record) != run::ReadKind::Record) {
    reason = DescribeBadLine(line);
    return false;
  }
  run::NormaliseStationYear(record);
  return true;
}

std::string DescribeUnusable(const smr::StationYear& asRead) {
  if (run::UsableStationYear(asRead)) return {};
  const char h = asRead.hemisphere;
  if (h != 'N' && h != 'n' && h != 'S' && h != 's') {
    if (h == ' ') return "hemisphere is blank (N or S expected)";
    return std::string("hemisphere '") + h + "' is neither N nor S";
  }
  // The temperature limits are in degrees C, so they are tested on a normalised copy;
  // precipitation is tested as read, and its message quotes the figure from the line.
  smr::StationYear normalised = asRead;
  run::NormaliseStationYear(normalised);
  for (std::size_t m = 0; m < 12; ++m) {
    if (!(asRead.precipitation[m] >= 0.0f)) {
      return std::string("precipitation of ") + kMonths[m] + " is negative (" +
             Number(asRead.precipitation[m]) + "), a missing value?";
    }
  }
  for (std::size_t m = 0; m < 12; ++m) {
    const float t = normalised.temperature[m];
    // Negating the range catches NaN as well, since both comparisons are false for it.
    if (!(t >= -99.9f && t <= 99.9f)) {
      return std::string("temperature of ") + kMonths[m] + " (" + Number(t) +
             " degrees C) is outside -99.9 to 99.9";
    }
  }
  return "the model cannot use this record";
}

}  // namespace batch
