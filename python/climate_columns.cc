#include "python/climate_columns.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "batch/classic_input.h"
#include "batch/csv_input.h"
#include "batch/text.h"
#include "run/station_year.h"

namespace smr_python {
namespace {

double SignedAngle(std::int32_t degrees, std::int32_t minutes, bool negative) {
  const double angle = static_cast<double>(degrees) + static_cast<double>(minutes) / 60.0;
  return negative ? -angle : angle;
}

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

double SignedLatitude(const smr::StationYear& record) {
  return SignedAngle(record.latitudeDegrees, record.latitudeMinutes, record.hemisphere == 'S');
}

double SignedLongitude(const smr::StationYear& record) {
  return SignedAngle(record.longitudeDegrees, record.longitudeMinutes,
                     record.longitudeLetter == 'W' || record.longitudeLetter == 'w');
}

double RoundedDegrees(double angle) {
  // Through the same text as the tables, so that the value is the one a
  // reader of smr-batch's CSV gets.
  char text[400];
  const auto written = std::to_chars(text, text + sizeof text, angle, std::chars_format::fixed, 4);
  double rounded = 0.0;
  std::from_chars(text, written.ptr, rounded);
  return rounded == 0.0 ? 0.0 : rounded;
}

ClimateRead ReadClimateColumns(const std::vector<std::string>& paths, batch::InputFormat format,
                               bool strict) {
  ClimateRead read;
  ClimateColumns& c = read.columns;
  batch::ClimateInput input(paths, format);
  batch::InputRecord record;
  for (;;) {
    const batch::InputEvent event = input.Next(record);
    switch (event.kind) {
      case batch::InputEventKind::Record: {
        const smr::StationYear& y = record.year;
        c.station.push_back(record.stationName);
        c.code.push_back(std::string(batch::Trim(y.stationCode)));
        c.year.push_back(y.year);
        c.latitude.push_back(SignedLatitude(y));
        c.longitude.push_back(SignedLongitude(y));
        c.temperature.insert(c.temperature.end(), y.temperature.begin(), y.temperature.end());
        c.precipitation.insert(c.precipitation.end(), y.precipitation.begin(),
                               y.precipitation.end());
        continue;
      }
      case batch::InputEventKind::BadRecord:
        read.badRecords.push_back(event.message);
        if (strict) return read;
        continue;
      case batch::InputEventKind::End:
        return read;
      case batch::InputEventKind::Fatal:
        read.fatal = event.message;
        read.exitStatus = event.exitStatus;
        return read;
    }
  }
}

std::optional<std::string> BuildStationYear(const RowValues& row, run::StationYear& record) {
  run::StationYear r;
  if (row.station.empty()) return "station: empty station name";
  r.stationName = row.station.substr(0, 16);
  r.stationName.resize(16, ' ');
  r.stationCode = row.code.substr(0, 4);
  r.stationCode.resize(4, ' ');
  if (row.year < INT16_MIN || row.year > INT16_MAX) {
    return "year: " + std::to_string(row.year) + " is outside -32768 to 32767";
  }
  r.year = static_cast<std::int16_t>(row.year);
  if (!(row.latitude >= -90.0 && row.latitude <= 90.0)) {
    return "latitude: " + Number(row.latitude) + " is outside -90 to 90 degrees";
  }
  bool south = false;
  batch::SplitDegrees(row.latitude, r.latitudeDegrees, r.latitudeMinutes, south);
  r.hemisphere = south ? 'S' : 'N';
  if (!std::isnan(row.longitude)) {
    if (!(row.longitude >= -180.0 && row.longitude <= 180.0)) {
      return "longitude: " + Number(row.longitude) + " is outside -180 to 180 degrees";
    }
    bool west = false;
    batch::SplitDegrees(row.longitude, r.longitudeDegrees, r.longitudeMinutes, west);
    r.longitudeLetter = west ? 'W' : 'E';
  }
  r.unitsLetter = row.english ? ' ' : 'M';
  for (std::size_t m = 0; m < 12; ++m) {
    if (!std::isfinite(row.temperature[m])) {
      return MonthColumn('t', m) + ": " + Number(row.temperature[m]) + " is not a number";
    }
    if (!std::isfinite(row.precipitation[m])) {
      return MonthColumn('p', m) + ": " + Number(row.precipitation[m]) + " is not a number";
    }
  }
  r.temperature = row.temperature;
  r.precipitation = row.precipitation;
  if (const std::optional<run::Unusable> unusable = run::FindUnusable(r)) {
    return run::Describe(*unusable);
  }
  run::NormaliseStationYear(r);
  record = r;
  return std::nullopt;
}

}  // namespace smr_python
