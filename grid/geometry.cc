/*
 * Places grid cells on the Earth: pixel coordinates go through the affine geotransform into the
 * grid's own coordinate system, then through PROJ to longitude and latitude. A grid is checked
 * first, since the geometry object later drops the reason for a failed transformation. From then
 * on a point that cannot be placed carries a flag of 0 and ends as NaN in the latitudes and areas.
 */
#include "grid/geometry.h"

#include <cmath>

#include "geodesic.h"
#include "ogr_spatialref.h"

namespace grid {
namespace {

// Holds either a transformation or the reason there is none, so callers test the pointer before
// reading the text.
struct Transform {
  std::unique_ptr<OGRCoordinateTransformation> transform;
  std::string error;
};

// To longitude, latitude on WGS 84, both in the order x, y.
Transform ToWgs84(const std::string& wkt) {
  Transform result;
  OGRSpatialReference source;
  OGRSpatialReference target;
  if (source.importFromWkt(wkt.c_str()) != OGRERR_NONE) {
    result.error = "its coordinate system cannot be read";
    return result;
  }
  // Without the traditional order EPSG:4326 would put latitude first, and x and y would come back
  // swapped.
  source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  target.importFromEPSG(4326);
  target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  CPLErrorReset();
  result.transform.reset(OGRCreateCoordinateTransformation(&source, &target));
  if (!result.transform) {
    const char* message = CPLGetLastErrorMsg();
    result.error = std::string("its coordinate system cannot be transformed to latitudes") +
                   (message != nullptr && *message != '\0' ? std::string(": ") + message : "");
  }
  return result;
}

}  // namespace

std::optional<cli::Failure> CheckGeoreferencing(const Grid& grid, const std::string& name,
                                                std::optional<double> fixedLatitude) {
  // Tested before the fixed latitude, so a curvilinear grid is refused even when a latitude is
  // given.
  if (grid.curvilinear) {
    return cli::Failure::RefusedInput(name +
                                      " locates its cells by 2-D latitude and longitude arrays " +
                                      "(a curvilinear grid), which smr-grid does not read");
  }
  if (fixedLatitude) return std::nullopt;
  if (!grid.geoTransform) {
    return cli::Failure::RefusedInput(
        name + " has no georeferencing: give every cell's latitude with " + "--latitude DEG");
  }
  if (grid.crsWkt.empty()) {
    return cli::Failure::RefusedInput(name +
                                      " has a geotransform but no coordinate system: give every " +
                                      "cell's latitude with --latitude DEG");
  }
  const Transform transform = ToWgs84(grid.crsWkt);
  if (!transform.transform) return cli::Failure::RefusedInput(name + ": " + transform.error);
  return std::nullopt;
}

GridGeometry::GridGeometry(const Grid& grid, std::optional<double> fixedLatitude)
    : grid_(grid), fixedLatitude_(fixedLatitude) {
  // Built even when the latitude is fixed, because Areas still needs the corners. A failure leaves
  // the pointer null, which makes ToGeographic mark the points as failed.
  if (grid.geoTransform && !grid.crsWkt.empty()) transform_ = ToWgs84(grid.crsWkt).transform;
}

// Defined here, where the OGR type is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
GridGeometry::~GridGeometry() = default;

void GridGeometry::ToGeographic(std::vector<double>& x, std::vector<double>& y,
                                std::vector<int>& ok) const {
  const auto& t = *grid_.geoTransform;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Both inputs are saved first, as x[i] is overwritten before y[i] is computed. With t = {-10,
    // 5, 0, 50, 0, -5}, column 1.5 and row 0.5 give x = -2.5 and y = 47.5.
    const double column = x[i];
    const double row = y[i];
    x[i] = t[0] + column * t[1] + row * t[2];
    y[i] = t[3] + column * t[4] + row * t[5];
  }
  ok.assign(x.size(), 0);
  if (!transform_) return;
  // Points that fail come back with ok 0; the call's own result only says whether all did.
  (void)transform_->Transform(static_cast<int>(x.size()), x.data(), y.data(), nullptr, ok.data());
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The finite test is needed too: a NaN compares false with 90 and would pass.
    if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || std::fabs(y[i]) > 90.0) ok[i] = 0;
  }
}

void GridGeometry::Latitudes(int x0, int y0, int w, int h, std::vector<double>& out) const {
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (fixedLatitude_) {
    out.assign(cells, *fixedLatitude_);
    return;
  }
  std::vector<double> x(cells), y(cells);
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const std::size_t i =
          static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + static_cast<std::size_t>(c);
      x[i] = x0 + c + 0.5;
      y[i] = y0 + r + 0.5;
    }
  }
  std::vector<int> ok;
  ToGeographic(x, y, ok);
  out.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) out[i] = ok[i] ? y[i] : std::nan("");
}

void GridGeometry::Areas(int x0, int y0, int w, int h, std::vector<double>& out) const {
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (!grid_.geoTransform || !transform_) {
    out.assign(cells, std::nan(""));
    return;
  }
  // Neighbouring cells share corners, so w + 1 by h + 1 points are transformed once each rather
  // than four per cell.
  const std::size_t cornersWide = static_cast<std::size_t>(w) + 1;
  const std::size_t corners = cornersWide * (static_cast<std::size_t>(h) + 1);
  std::vector<double> x(corners), y(corners);
  for (std::size_t r = 0; r <= static_cast<std::size_t>(h); ++r) {
    for (std::size_t c = 0; c < cornersWide; ++c) {
      x[r * cornersWide + c] = static_cast<double>(x0) + static_cast<double>(c);
      y[r * cornersWide + c] = static_cast<double>(y0) + static_cast<double>(r);
    }
  }
  std::vector<int> ok;
  ToGeographic(x, y, ok);
  geod_geodesic wgs84;
  geod_init(&wgs84, 6378137.0, 1.0 / 298.257223563);
  out.resize(cells);
  for (std::size_t r = 0; r < static_cast<std::size_t>(h); ++r) {
    for (std::size_t c = 0; c < static_cast<std::size_t>(w); ++c) {
      // Goes round the cell in ring order, as a crossed order would not enclose it. With w = 2,
      // row 1 and column 1 take corners 4, 5, 8 and 7.
      const std::size_t k[4] = {r * cornersWide + c, r * cornersWide + c + 1,
                                (r + 1) * cornersWide + c + 1, (r + 1) * cornersWide + c};
      double lats[4], lons[4];
      bool all = true;
      for (int i = 0; i < 4; ++i) {
        all = all && ok[k[i]] != 0;
        lons[i] = x[k[i]];
        lats[i] = y[k[i]];
      }
      double area = std::nan("");
      if (all) {
        geod_polygonarea(&wgs84, lats, lons, 4, &area, nullptr);
        // The sign depends on the ring's direction, which flips between north-up and south-up
        // grids; then m2 become km2.
        area = std::fabs(area) / 1e6;
      }
      out[r * static_cast<std::size_t>(w) + c] = area;
    }
  }
}

}  // namespace grid
