#include "python/climate_columns.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "input/classic_input.h"
#include "input/csv_input.h"
#include "input/station_year.h"
#include "input/text.h"

namespace smr_python {
namespace {

std::string MonthColumn(char prefix, std::size_t month) {
  char name[8];
  std::snprintf(name, sizeof name, "%c%02d", prefix, static_cast<int>(month + 1));
  return name;
}

std::string Number(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

ClimateRead ReadClimateColumns(const std::vector<std::string>& paths,
                               smr::input::InputFormat format, bool strict) {
  ClimateRead read;
  ClimateColumns& c = read.columns;
  smr::input::ClimateInput input(paths, format);
  smr::input::InputRecord record;
  for (;;) {
    const smr::input::InputEvent event = input.Next(record);
    if (std::string note = input.TakeWarning(); !note.empty())
      read.notes.push_back(std::move(note));
    switch (event.outcome) {
      case smr::ReadOutcome::Record: {
        const smr::StationYear& y = record.year;
        c.station.push_back(record.stationName);
        c.code.push_back(record.facts.code);
        c.year.push_back(y.year);
        c.latitude.push_back(record.facts.latitude);
        c.longitude.push_back(record.facts.longitude.value_or(std::nan("")));
        c.temperature.insert(c.temperature.end(), y.temperature.begin(), y.temperature.end());
        c.precipitation.insert(c.precipitation.end(), y.precipitation.begin(),
                               y.precipitation.end());
        continue;
      }
      case smr::ReadOutcome::BadRecord:
        read.badRecords.push_back(event.message);
        if (strict) return read;
        continue;
      case smr::ReadOutcome::EndOfInput:
        if (event.failed()) {
          read.fatal = event.message;
          read.failure = event.failure;
        }
        return read;
    }
  }
}

std::optional<std::string> BuildStationYear(const RowValues& row, smr::StationYear& record,
                                            smr::input::RecordFacts& facts) {
  smr::input::ClimateRowValues values;
  if (row.station.empty()) return "station: empty station name";
  values.station = row.station;
  values.code = row.code;
  if (row.year < INT16_MIN || row.year > INT16_MAX) {
    return "year: " + std::to_string(row.year) + " is outside -32768 to 32767";
  }
  values.year = static_cast<std::int16_t>(row.year);
  if (!(row.latitude >= -90.0 && row.latitude <= 90.0)) {
    return "latitude: " + Number(row.latitude) + " is outside -90 to 90 degrees";
  }
  values.latitude = row.latitude;
  if (!std::isnan(row.longitude)) {
    if (!(row.longitude >= -180.0 && row.longitude <= 180.0)) {
      return "longitude: " + Number(row.longitude) + " is outside -180 to 180 degrees";
    }
    values.longitude = row.longitude;
  }
  values.english = row.english;
  for (std::size_t m = 0; m < 12; ++m) {
    if (!std::isfinite(row.temperature[m])) {
      return MonthColumn('t', m) + ": " + Number(row.temperature[m]) + " is not a number";
    }
    if (!std::isfinite(row.precipitation[m])) {
      return MonthColumn('p', m) + ": " + Number(row.precipitation[m]) + " is not a number";
    }
  }
  values.temperature = row.temperature;
  values.precipitation = row.precipitation;
  smr::input::ClassicRecord r;
  smr::input::RecordFacts f;
  smr::input::ValuesToStationYear(values, r, f);
  if (const std::optional<smr::Unusable> unusable = smr::input::FindUnusableAsRead(r)) {
    return smr::Describe(*unusable);
  }
  smr::input::NormaliseClassicRecord(r);
  record = smr::input::ToStationYear(r, f, row.station);
  facts = std::move(f);
  return std::nullopt;
}

}  // namespace smr_python
