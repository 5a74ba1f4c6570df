/*
 * Turns a grid's geotransform and coordinate system into axis ticks and a caption, and file names
 * into a title and subtitle. CoordinatesOf sorts the grid into one of three kinds, and FrameOf
 * uses that result to choose the range of each axis and the caption. Ticks serves both axes:
 * StepFor picks a round step from the pixel spacing, Decimals finds the digits that step needs,
 * and Degrees or Number writes each label. MapTitle and MapSubtitle work without the grid.
 */
#include "grid/map_decoration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "grid/options.h"
#include "ogr_spatialref.h"

namespace grid {
namespace {

// Round steps: 1, 2 and 5 times a power of ten; whole degrees beyond 10 in
// the steps of a graticule.
constexpr std::array<double, 3> kMantissas = {1.0, 2.0, 5.0};
// In rising order, since StepFor takes the first one that is large enough.
constexpr std::array<double, 5> kDegreeSteps = {10.0, 15.0, 30.0, 45.0, 90.0};

// Finds the least step that keeps ticks minSpacing pixels apart, then rounds it up: 50 degrees
// over 600 pixels, 80 apart, need 6.67 and get 10. The span must be above zero for the logarithm
// below; Ticks checks that first.
double StepFor(double span, int pixels, int minSpacing, bool degrees) {
  const double least = span * minSpacing / std::max(pixels, 1);
  if (degrees && least > 5.0) {
    for (const double step : kDegreeSteps) {
      if (step >= least) return step;
    }
    return kDegreeSteps.back() * 2.0;
  }
  // Starts at or below the least step, so no smaller round step is missed: 0.00625 tries 0.001,
  // 0.002 and 0.005, then takes 0.01 from the next power.
  double power = std::pow(10.0, std::floor(std::log10(least)));
  for (;; power *= 10.0) {
    for (const double mantissa : kMantissas) {
      // The slack lets a least step that rounding left just above a round number still take that
      // number.
      if (mantissa * power >= least * (1.0 - 1e-9)) return mantissa * power;
    }
  }
}

// Digits needed to write the step exactly: 0.02 gives 1.7, rounded up to 2. Taking off 1e-9 keeps
// 0.01 at 2 if its logarithm comes out a hair too large.
int Decimals(double step) {
  return step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

std::string Number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  // No "-0" for a value that rounds to zero.
  if (out.starts_with('-') && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

enum class Axis : std::uint8_t { X, Y };

std::string Degrees(double value, int decimals, Axis axis) {
  if (axis == Axis::X) {
    value = std::remainder(value, 360.0);  // into [-180, 180]
    // Both ends of the range are the same meridian, written as 180 without a letter.
    if (value <= -180.0 + 1e-9) value = 180.0;
  }
  const std::string magnitude = Number(std::fabs(value), decimals);
  // Judged on the rounded text, so a value that only rounds to zero gets no letter either.
  const bool zero = magnitude.find_first_not_of("0.") == std::string::npos;
  const bool edge = axis == Axis::X && std::fabs(std::fabs(value) - 180.0) < 1e-9;
  if (zero) return "0\u00b0";  // the equator and the prime meridian, without decimals
  std::string label = std::string(magnitude).append("\u00b0");
  if (edge) return label;
  return label.append(axis == Axis::X ? (value < 0 ? "W" : "E") : (value < 0 ? "S" : "N"));
}

// Ticks at the multiples of a round step between `from` (pixel 0) and `to`
// (pixel `pixels`), in either order.
std::vector<Tick> Ticks(double from, double to, int pixels, int minSpacing,
                        MapCoordinates::Kind kind, Axis axis) {
  std::vector<Tick> ticks;
  const double span = std::fabs(to - from);
  // The negated comparison also catches NaN. A zero span would otherwise divide by zero when the
  // ticks are placed.
  if (!(span > 0.0) || !std::isfinite(span)) return ticks;
  const bool degrees = kind == MapCoordinates::Kind::Geographic;
  // Columns and rows are counted in whole cells.
  const double step = kind == MapCoordinates::Kind::Cells
                          ? std::max(1.0, StepFor(span, pixels, minSpacing, false))
                          : StepFor(span, pixels, minSpacing, degrees);
  const int decimals = Decimals(step);
  const double low = std::min(from, to), high = std::max(from, to);
  const double tolerance = step * 1e-6;
  // Multiplying a whole k, instead of adding the step repeatedly, keeps rounding errors from
  // building up. The tolerance keeps a tick that belongs on the edge but comes out just past it.
  for (double k = std::ceil((low - tolerance) / step); k * step <= high + tolerance; k += 1.0) {
    const double value = k * step;
    // Works in either direction: from 50 to 10 both differences are negative, so 45 over 480
    // pixels lands at 60.
    const int at = static_cast<int>(std::lround((value - from) / (to - from) * pixels));
    std::string label = degrees ? Degrees(value, decimals, axis) : Number(value, decimals);
    ticks.push_back({std::clamp(at, 0, pixels), std::move(label)});
  }
  // Values rise with k, so on a falling axis, such as north-up latitudes, the places come out
  // backwards.
  if (ticks.size() > 1 && ticks.front().at > ticks.back().at)
    std::reverse(ticks.begin(), ticks.end());
  return ticks;
}

std::string Plural(const std::string& unit) {
  if (unit == "metre") return "metres";
  if (unit == "foot") return "feet";
  if (unit == "US survey foot") return "US survey feet";
  return unit;
}

std::string BaseName(const std::string& name) {
  // NETCDF:"folder/file.nc":variable shows as file.nc:variable.
  if (name.starts_with("NETCDF:\"")) {
    // The prefix with its opening quote is 8 characters long. Without a closing quote the name is
    // handled as a plain path.
    const std::size_t close = name.find('"', 8);
    if (close != std::string::npos) {
      return BaseName(name.substr(8, close - 8)).append(name.substr(close + 1));
    }
  }
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string Files(const std::vector<std::string>& files) {
  if (files.empty()) return "?";
  std::string text = BaseName(files.front());
  if (files.size() > 1)
    text.append(" \u2026 (").append(std::to_string(files.size())).append(" files)");
  return text;
}

}  // namespace

MapCoordinates CoordinatesOf(const Grid& grid) {
  MapCoordinates coordinates;
  if (!grid.geoTransform) {
    coordinates.why = "no georeferencing";
    return coordinates;
  }
  const std::array<double, 6>& t = *grid.geoTransform;
  // With either term set, x depends on the row or y on the column, so a tick on the edge would not
  // hold across the map.
  if (t[2] != 0.0 || t[4] != 0.0) {
    coordinates.why = "a rotated grid";
    return coordinates;
  }
  coordinates.transform = t;
  OGRSpatialReference crs;
  if (grid.crsWkt.empty() || crs.importFromWkt(grid.crsWkt.c_str()) != OGRERR_NONE) {
    // The numbers can still be shown without a readable system; the unit stays empty, so the
    // caption leaves it out.
    coordinates.kind = MapCoordinates::Kind::Projected;
    coordinates.crsName = "no coordinate system";
    return coordinates;
  }
  const char* name = crs.GetName();
  coordinates.crsName = name != nullptr ? name : "";
  if (crs.IsGeographic()) {
    coordinates.kind = MapCoordinates::Kind::Geographic;
    return coordinates;
  }
  coordinates.kind = MapCoordinates::Kind::Projected;
  const char* unit = nullptr;
  // Called for the unit's name; the conversion factor it returns is not needed.
  crs.GetLinearUnits(&unit);
  coordinates.unitName = unit != nullptr ? unit : "";
  return coordinates;
}

MapFrame FrameOf(const MapCoordinates& c, int gridWidth, int gridHeight, int mapWidth,
                 int mapHeight) {
  MapFrame frame;
  const auto kind = c.kind;
  switch (kind) {
    case MapCoordinates::Kind::Cells:
      // Ticks mark cell edges, 0 to gridWidth. Four columns over 640 pixels would get a step of
      // 0.5, which Ticks raises to 1.
      frame.x = Ticks(0.0, gridWidth, mapWidth, kMinTickSpacingX, kind, Axis::X);
      frame.y = Ticks(0.0, gridHeight, mapHeight, kMinTickSpacingY, kind, Axis::Y);
      frame.caption = "columns and rows";
      if (!c.why.empty()) frame.caption.append(" (").append(c.why).append(")");
      return frame;
    case MapCoordinates::Kind::Geographic:
      frame.caption = std::string("longitude and latitude, ").append(c.crsName);
      break;
    case MapCoordinates::Kind::Projected:
      frame.caption = std::string("x and y");
      if (!c.unitName.empty()) frame.caption.append(" in ").append(Plural(c.unitName));
      frame.caption.append(", ").append(c.crsName);
      break;
  }
  const auto& t = c.transform;
  // The range runs between the grid's outer edges, not cell centres. A negative t[5] makes y fall
  // down the map: 50 + 4 * -10 ends at 10.
  frame.x = Ticks(t[0], t[0] + gridWidth * t[1], mapWidth, kMinTickSpacingX, kind, Axis::X);
  frame.y = Ticks(t[3], t[3] + gridHeight * t[5], mapHeight, kMinTickSpacingY, kind, Axis::Y);
  return frame;
}

std::string MapTitle(const std::string& output) {
  const std::string where =
      IsNetcdfName(output) ? std::string("station_moisture_regime of ") : std::string("band 1 of ");
  return std::string("Station soil moisture regime: ").append(where).append(BaseName(output));
}

std::string MapSubtitle(const std::vector<std::string>& temperature,
                        const std::vector<std::string>& precipitation, std::size_t years,
                        std::optional<int> firstYear) {
  std::string text = std::string("Climate: ")
                         .append(Files(temperature))
                         .append(" and ")
                         .append(Files(precipitation))
                         .append(", ")
                         .append(std::to_string(years))
                         .append(years == 1 ? " year" : " years");
  if (firstYear) text.append(" from ").append(std::to_string(*firstYear));
  return text;
}

}  // namespace grid
