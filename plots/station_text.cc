#include "plots/station_text.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace plots {

std::string StationRegimeText(const smr::StationResult& station) {
  if (station.years.empty()) return {};
  return std::string(smr::RegimeName(station.stationRegime));
}

std::string MostFrequentTemperatureRegime(const smr::StationResult& station) {
  std::vector<std::string> order;
  std::map<std::string, int> counts;
  for (const smr::YearResult& year : station.years) {
    const std::string text = smr::RegimeName(year.temperatureRegime);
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

std::string StationNameText(const smr::StationResult& station) {
  if (station.years.empty()) return {};
  const std::string& name = station.years.front().record.stationName;
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string LatitudeText(const smr::StationYear& record) {
  const char* hemisphere = record.hemisphere == 'N' ? "N" : record.hemisphere == 'S' ? "S" : "?";
  char text[64];
  std::snprintf(text, sizeof text, "%d°%02d′ %s", record.latitudeDegrees, record.latitudeMinutes,
                hemisphere);
  return text;
}

double SignedLatitude(const smr::StationYear& record) {
  const double degrees = record.latitudeDegrees + record.latitudeMinutes / 60.0;
  return record.hemisphere == 'S' ? -degrees : degrees;
}

std::string YearsText(const smr::StationResult& station) {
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
