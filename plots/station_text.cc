/*
 * Turns station data into short plain texts for headings, labels and tooltips. The functions share
 * no state and can be called in any order. Those that read the first or last record test for an
 * empty list of years first, because front() and back() on an empty vector are undefined.
 */
#include "plots/station_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace plots {

// The regime field holds some value even without years, so the years decide whether it is shown.
std::string StationRegimeText(const smr::StationResult& station) {
  if (station.years.empty()) return {};
  return std::string(smr::RegimeName(station.stationRegime));
}

std::string MostFrequentTemperatureRegime(const smr::StationResult& station) {
  const std::optional<smr::TemperatureRegime>& regime = station.summary.temperatureRegime;
  return regime ? smr::RegimeName(*regime) : std::string();
}

std::string StationNameText(const smr::StationResult& station) {
  if (station.years.empty()) return {};
  const std::string& name = station.years.front().record.name;
  // Only spaces are trimmed, not tabs. The all-blank case returns early, since npos cannot serve
  // as a start for substr.
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string PictureNameText(const smr::StationResult& station, const StationFacts* facts) {
  if (facts == nullptr || facts->name.empty()) return StationNameText(station);
  const std::size_t first = facts->name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return facts->name.substr(first, facts->name.find_last_not_of(' ') - first + 1);
}

std::string LatitudeText(const smr::Latitude& latitude) {
  const char* hemisphere = latitude.hemisphere == smr::Hemisphere::South ? "S" : "N";
  char text[64];
  std::snprintf(text, sizeof text, "%d°%02d′ %s", latitude.degrees, latitude.minutes, hemisphere);
  return text;
}

namespace {

std::string DegreesText(double value, const char* positive, const char* negative) {
  const double magnitude = value < 0.0 ? -value : value;
  char text[32];
  // to_chars writes the shortest digits that read back as the same double and adds no terminator,
  // so the end comes from result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, magnitude);
  return std::string(text, result.ptr) + "° " + (value < 0.0 ? negative : positive);
}

}  // namespace

std::string DecimalLatitudeText(double latitude) { return DegreesText(latitude, "N", "S"); }
std::string DecimalLongitudeText(double longitude) { return DegreesText(longitude, "E", "W"); }

std::string FactsText(const StationFacts& facts) {
  std::string text = facts.code.empty() ? std::string() : facts.code + " · ";
  text += DecimalLatitudeText(facts.latitude);
  if (facts.longitude) text.append(" ").append(DecimalLongitudeText(*facts.longitude));
  return text;
}

std::string YearsText(const smr::StationResult& station) {
  // The count is of records, not of the span: 1971, 1972 and 1975 give "1971–1975 (3 years)".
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
  // Rounding can leave a sign on zero: -0.04 prints as "-0.0" and loses it, while -0.06 prints as
  // "-0.1", has a digit other than 0 and keeps it.
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

}  // namespace plots
