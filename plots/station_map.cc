/*
 * Draws stations as linked points on a longitude and latitude grid, as SVG within an HTML section.
 * MapStationOf makes an entry from a station's result, Add files it as placed or unplaced, and
 * Html, called once the entries are in, fits a frame round the placed ones with FrameFor and
 * writes grid, points, legend and notes. Frame, points and grid share one linear scale in pixels
 * per degree.
 */
#include "plots/station_map.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "plots/escape.h"
#include "plots/regime_colours.h"

namespace plots {
namespace {

// Geometry in pixels: the frame fits in kFrameWidth by kFrameHeight, the
// latitude labels to its left, the longitude labels under it, the legend
// to its right.
constexpr double kFrameWidth = 640;
constexpr double kFrameHeight = 320;
constexpr double kMinLineSpacing = 48;
constexpr double kLeft = 56;
constexpr double kTop = 10;
constexpr double kLegendGap = 24;
constexpr double kLegendWidth = 180;
// In ascending order, since FrameFor stops at the first step whose lines lie far enough apart.
constexpr std::array<double, 6> kSteps = {1, 2, 5, 10, 15, 30};
// The globe's sides are graticule lines for every step.
static_assert(180 % 30 == 0 && 180 % 15 == 0 && 90 % 30 == 0 && 90 % 15 == 0 && 90 % 10 == 0);

// Cuts a trailing ".0", so "56.0" becomes "56" and "7.5" stays. The length is tested first because
// size() - 2 would wrap round on a shorter text.
std::string Number(double value) {
  std::string text = Decimal(value, 1);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text;
}

// "30° W", "0°", "180°".
std::string DegreeLabel(double value, const char* positive, const char* negative) {
  const double magnitude = std::fabs(value);
  std::string text = Number(magnitude) + "°";
  // The equator, the prime meridian and the 180° line belong to neither side, so they get no
  // letter; -180 reads "180°".
  if (magnitude != 0.0 && magnitude != 180.0)
    text += std::string(" ") + (value < 0 ? negative : positive);
  return text;
}

// Decides between the two lists in Add. The longitude is tested for presence before it is read,
// and the limits themselves, 180 and 90, count as on the globe. Html dereferences the longitudes
// of placed stations on the strength of this test.
bool OnTheGlobe(const MapStation& s) {
  return s.longitude && std::isfinite(*s.longitude) && std::fabs(*s.longitude) <= 180.0 &&
         std::isfinite(s.latitude) && std::fabs(s.latitude) <= 90.0;
}

void Line(std::string& out, std::string_view data, double x1, double y1, double x2, double y2,
          std::string_view style) {
  out += "<line " + std::string(data) + " x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) +
         "\" x2=\"" + Number(x2) + "\" y2=\"" + Number(y2) + "\" " + std::string(style) + "/>\n";
}

// Writes `escaped` and `extra` as they are, so the caller must have escaped the text. "start" is
// SVG's default anchor and is left out.
void Text(std::string& out, double x, double y, std::string_view anchor, int size,
          std::string_view escaped, std::string_view extra = {}) {
  // Appended piece by piece: gcc 12 at -O3 warns falsely where a literal is
  // prepended to a temporary string.
  out.append("<text x=\"").append(Number(x)).append("\" y=\"").append(Number(y));
  out.append("\" font-size=\"").append(std::to_string(size)).append("\"");
  if (anchor != "start") out.append(" text-anchor=\"").append(anchor).append("\"");
  if (!extra.empty()) out.append(" ").append(extra);
  out.append(">").append(escaped).append("</text>\n");
}

std::string RowLink(std::size_t index) { return "#s" + std::to_string(index); }

}  // namespace

std::optional<MapStation> MapStationOf(const smr::StationResult& station, std::size_t index,
                                       const StationFacts* facts) {
  // The first year's record supplies the position when there are no facts, so a station without
  // years gives no entry; this holds even when facts are passed.
  if (station.years.empty()) return std::nullopt;
  MapStation s;
  s.index = index;
  s.name = PictureNameText(station, facts);
  if (facts != nullptr) {
    s.latitude = facts->latitude;
    s.longitude = facts->longitude;
  } else {
    s.latitude = station.years.front().record.latitude.Decimal();
    s.longitude = station.years.front().record.longitude;
  }
  s.regime = station.stationRegime;
  return s;
}

MapFrame FrameFor(const std::vector<double>& longitudes, const std::vector<double>& latitudes) {
  const auto [west, east] = std::minmax_element(longitudes.begin(), longitudes.end());
  const auto [south, north] = std::minmax_element(latitudes.begin(), latitudes.end());
  // The least margin of one degree keeps the frame from having no width or height, by which the
  // scale divides, when there is a single station or all share a coordinate.
  const double margin = std::max(1.0, 0.05 * std::max(*east - *west, *north - *south));
  MapFrame frame;
  for (const double step : kSteps) {
    frame.step = step;
    // Sides are rounded outwards to multiples of the step, then held to the globe, so each side is
    // itself a grid line.
    frame.west = std::max(-180.0, std::floor((*west - margin) / step) * step);
    frame.east = std::min(180.0, std::ceil((*east + margin) / step) * step);
    frame.south = std::max(-90.0, std::floor((*south - margin) / step) * step);
    frame.north = std::min(90.0, std::ceil((*north + margin) / step) * step);
    // One scale for both axes, the smaller of the two, so the frame fits both limits and usually
    // fills just one.
    frame.scale = std::min(kFrameWidth / (frame.east - frame.west),
                           kFrameHeight / (frame.north - frame.south));
    if (step * frame.scale >= kMinLineSpacing) break;
  }
  return frame;
}

void StationMap::Add(MapStation station) {
  ++stations_;
  // The limit covers both lists together. The station is counted before this return, so that Html
  // can tell how many were dropped.
  if (placed_.size() + unplaced_.size() >= kMappedStations) return;
  (OnTheGlobe(station) ? placed_ : unplaced_).push_back(std::move(station));
}

std::string StationMap::Html() const {
  if (stations_ == 0) return {};
  std::string out = "<section id=\"map\">\n<h2>Map of the stations</h2>\n";
  const std::size_t mapped = placed_.size() + unplaced_.size();
  if (!placed_.empty()) {
    std::vector<double> longitudes, latitudes;
    for (const MapStation& s : placed_) {
      longitudes.push_back(*s.longitude);
      latitudes.push_back(s.latitude);
    }
    const MapFrame f = FrameFor(longitudes, latitudes);
    const double frameWidth = (f.east - f.west) * f.scale;
    const double frameHeight = (f.north - f.south) * f.scale;
    const auto x = [&](double lon) { return kLeft + (lon - f.west) * f.scale; };
    // SVG's y grows downwards, so latitude is measured from the north side: f.north falls on kTop.
    const auto y = [&](double lat) { return kTop + (f.north - lat) * f.scale; };

    // Indexed like kMoistureRegimes, and counting placed stations only.
    std::array<std::size_t, kMoistureRegimes.size()> counts{};
    for (const MapStation& s : placed_) {
      for (std::size_t r = 0; r < kMoistureRegimes.size(); ++r)
        if (kMoistureRegimes[r] == s.regime) ++counts[r];
    }
    const double legendX = kLeft + frameWidth + kLegendGap;
    double legendBottom = kTop + 14;
    // The picture's height is needed before the legend is drawn, so its rows are added up here;
    // the 18 must match the advance of legendY below.
    for (const std::size_t n : counts) legendBottom += n > 0 ? 18 : 0;
    const double width = std::ceil(legendX + kLegendWidth);
    const double height = std::ceil(std::max(kTop + frameHeight + 24, legendBottom));

    out += "<svg id=\"station-map\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) +
           "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " +
           Number(height) +
           "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" fill=\"#222\" "
           "role=\"img\" aria-label=\"map of the stations by moisture regime\">\n";
    out += "<rect x=\"" + Number(kLeft) + "\" y=\"" + Number(kTop) + "\" width=\"" +
           Number(frameWidth) + "\" height=\"" + Number(frameHeight) +
           "\" fill=\"#f7f7f7\" stroke=\"#888\" stroke-width=\"1\"/>\n";
    // The half step of slack lets the line on the east side be drawn despite any rounding in the
    // sum, without adding one beyond it.
    for (double lon = f.west; lon <= f.east + f.step / 2; lon += f.step) {
      Line(out, "data-longitude=\"" + Number(lon) + "\"", x(lon), kTop, x(lon), kTop + frameHeight,
           "stroke=\"#ccc\" stroke-width=\"0.5\"");
      Text(out, x(lon), kTop + frameHeight + 14, "middle", 10, DegreeLabel(lon, "E", "W"));
    }
    for (double lat = f.south; lat <= f.north + f.step / 2; lat += f.step) {
      Line(out, "data-latitude=\"" + Number(lat) + "\"", kLeft, y(lat), kLeft + frameWidth, y(lat),
           "stroke=\"#ccc\" stroke-width=\"0.5\"");
      Text(out, kLeft - 5, y(lat) + 3.5, "end", 10, DegreeLabel(lat, "N", "S"));
    }
    // Drawn after the grid, as later SVG elements cover earlier ones.
    for (const MapStation& s : placed_) {
      const std::string regime(smr::RegimeName(s.regime));
      out += "<a href=\"" + RowLink(s.index) + "\"><circle data-station=\"s" +
             std::to_string(s.index) + "\" data-regime=\"" + regime + "\" cx=\"" +
             Number(x(*s.longitude)) + "\" cy=\"" + Number(y(s.latitude)) + "\" r=\"4.5\" fill=\"" +
             std::string(RegimeColour(s.regime)) +
             "\" stroke=\"#222\" stroke-width=\"0.8\"><title>" +
             EscapeMarkup(s.name + ": " + regime + ", " + DecimalLatitudeText(s.latitude) + " " +
                          DecimalLongitudeText(*s.longitude)) +
             "</title></circle></a>\n";
    }
    Text(out, legendX, kTop + 10, "start", 11, "Station moisture regime", "font-weight=\"bold\"");
    // The baseline of a row's text; its colour box reaches from 10 above to 2 below.
    double legendY = kTop + 28;
    for (std::size_t r = 0; r < kMoistureRegimes.size(); ++r) {
      if (counts[r] == 0) continue;
      const std::string regime(smr::RegimeName(kMoistureRegimes[r]));
      out += "<rect data-legend=\"" + regime + "\" x=\"" + Number(legendX) + "\" y=\"" +
             Number(legendY - 10) + "\" width=\"12\" height=\"12\" fill=\"" +
             std::string(RegimeColour(kMoistureRegimes[r])) +
             "\" stroke=\"#222\" stroke-width=\"0.8\"/>\n";
      Text(out, legendX + 18, legendY, "start", 11,
           regime + " (" + std::to_string(counts[r]) + ")");
      legendY += 18;
    }
    out += "</svg>\n";
    out +=
        "<p>Longitude and latitude in degrees, over the stations' extent; each point has the "
        "colour of its station moisture regime and leads to its row.</p>\n";
  } else {
    out += "<p>No station has a longitude, so none is on a map.</p>\n";
  }
  // True only when Add dropped stations; `mapped` includes the unplaced ones it kept.
  if (stations_ > mapped) {
    out += "<p id=\"map-limit\">The map takes the first " + std::to_string(mapped) + " of the " +
           std::to_string(stations_) + " stations.</p>\n";
  }
  if (!unplaced_.empty()) {
    out += "<p>Not on the map: " + std::to_string(unplaced_.size()) +
           (unplaced_.size() == 1 ? " station" : " stations") +
           " without a longitude, or with a position off the globe.</p>\n<ul id=\"unplaced\">";
    for (const MapStation& s : unplaced_)
      out += "<li><a href=\"" + RowLink(s.index) + "\">" + EscapeMarkup(s.name) + "</a></li>";
    out += "</ul>\n";
  }
  out += "</section>\n";
  return out;
}

}  // namespace plots
