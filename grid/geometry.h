// Where the cells of a grid lie on the Earth: the latitude of each cell's
// centre and the geodesic area of each cell on the WGS 84 ellipsoid, from
// the grid's geotransform and coordinate system through PROJ. A
// GridGeometry holds a coordinate transformation, so each thread has its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/failure.h"
#include "grid/raster_input.h"

class OGRCoordinateTransformation;

namespace grid {

// Whether the cells of `grid` can be placed: refused for a grid without
// georeferencing unless `fixedLatitude` is given, for 2-D latitude and
// longitude arrays, and for a coordinate system PROJ cannot transform to
// geographic coordinates. `name` is the raster named in the message.
[[nodiscard]] std::optional<cli::Failure> CheckGeoreferencing(const Grid& grid,
                                                              const std::string& name,
                                                              std::optional<double> fixedLatitude);

class GridGeometry {
 public:
  // `grid` must pass CheckGeoreferencing.
  GridGeometry(const Grid& grid, std::optional<double> fixedLatitude);
  ~GridGeometry();
  GridGeometry(const GridGeometry&) = delete;
  GridGeometry& operator=(const GridGeometry&) = delete;

  // Degrees north of the centres of the w x h cells from column x0, row y0,
  // row by row; NaN where a centre cannot be transformed.
  void Latitudes(int x0, int y0, int w, int h, std::vector<double>& out) const;
  // The area of each of those cells in km2, the polygon of its four corners
  // joined by geodesics; NaN for a grid without georeferencing or where a
  // corner cannot be transformed.
  void Areas(int x0, int y0, int w, int h, std::vector<double>& out) const;

 private:
  // Longitudes and latitudes of the grid points (column x, row y), in
  // place; false where a point failed.
  void ToGeographic(std::vector<double>& x, std::vector<double>& y, std::vector<int>& ok) const;

  Grid grid_;
  std::optional<double> fixedLatitude_;
  std::unique_ptr<OGRCoordinateTransformation> transform_;
};

}  // namespace grid
