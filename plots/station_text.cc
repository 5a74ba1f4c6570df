#include "plots/station_text.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace plots {

std::string RegimeText(std::string_view padded) {
  std::string out;
  bool blank = false;
  for (const char c : padded) {
    if (c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string TemperatureRegimeText(const run::YearResult& year) {
  // The prefix is " ISO" and the name starts at once, so a blank is put in.
  return RegimeText(year.isoPrefix + " " + year.temperatureRegimeName);
}

std::string MostFrequentTemperatureRegime(const run::StationResult& station) {
  std::vector<std::string> order;
  std::map<std::string, int> counts;
  for (const run::YearResult& year : station.years) {
    const std::string text = TemperatureRegimeText(year);
    if (counts[text]++ == 0) order.push_back(text);
  }
  std::string best;
  int bestCount = 0;
  for (const std::string& text : order) {
    if (counts[text] > bestCount) {
      best = text;
      bestCount = counts[text];
    }
  }
  return best;
}

std::string StationNameText(const run::StationResult& station) {
  if (station.years.empty()) return {};
  const std::string& name = station.years.front().record.stationName;
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string LatitudeText(const run::StationYear& record) {
  const char* hemisphere = record.hemisphere == 'N' ? "N" : record.hemisphere == 'S' ? "S" : "?";
  char text[64];
  std::snprintf(text, sizeof text, "%d°%02d′ %s", record.latitudeDegrees, record.latitudeMinutes,
                hemisphere);
  return text;
}

double SignedLatitude(const run::StationYear& record) {
  const double degrees = record.latitudeDegrees + record.latitudeMinutes / 60.0;
  return record.hemisphere == 'S' ? -degrees : degrees;
}

std::string YearsText(const run::StationResult& station) {
  const std::size_t count = station.years.size();
  if (count == 0) return "no years";
  const int first = station.years.front().record.year;
  const int last = station.years.back().record.year;
  std::string text = std::to_string(first);
  if (count > 1) text += "–" + std::to_string(last);  // en dash
  text += " (" + std::to_string(count) + (count == 1 ? " year)" : " years)");
  return text;
}

std::string Decimal(double value, int decimals) {
  if (!std::isfinite(value)) return "n/a";
  char text[512];  // wide enough for any finite double in fixed notation
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

}  // namespace plots
