// Reduced-resolution copies of a GeoTIFF's bands, so that a GIS draws a
// large grid at any scale without reading every cell: classes are reduced by
// their most frequent code (MODE, no-data left out), values by their mean
// (AVERAGE). A large GeoTIFF keeps its strips and takes internal overviews;
// a Cloud Optimized GeoTIFF (GDAL's COG driver, which only copies a finished
// file) is tiled in 512-cell blocks with its overviews ahead of the data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/failure.h"

class GDALDataset;

namespace grid {

enum class Resampling : std::uint8_t { Mode, Average };

// GDAL's name of it: "MODE", "AVERAGE".
const char* ResamplingName(Resampling resampling);

// A side longer than this gets internal overviews.
inline constexpr int kOverviewThreshold = 1024;
// Overviews halve the grid until its longer side is at most this.
inline constexpr int kSmallestOverview = 256;
inline constexpr int kCogBlockSize = 512;

// The reduction factors of the internal overviews of a width x height
// grid (2, 4, 8, ...); none when neither side exceeds kOverviewThreshold.
std::vector<int> OverviewFactors(int width, int height);

// Adds those overviews to every band of an open GeoTIFF being written;
// nothing for a small grid. `name` is the file named in a message.
[[nodiscard]] std::optional<cli::Failure> AddInternalOverviews(GDALDataset& dataset,
                                                               Resampling resampling,
                                                               const std::string& name);

// Copies the closed GeoTIFF `from` (and what its sidecar holds) to `to` as
// a COG: DEFLATE, 512-cell tiles, overviews by `resampling`. A failed copy
// leaves no file at `to`.
[[nodiscard]] std::optional<cli::Failure> CopyAsCog(const std::string& from, const std::string& to,
                                                    Resampling resampling, const std::string& name);

}  // namespace grid
