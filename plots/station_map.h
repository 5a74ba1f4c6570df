// A small map of a run's stations for the HTML page: an inline SVG of their
// points on a plain longitude-latitude frame (one degree the same length
// both ways), each point in the colour of the station's moisture regime,
// with a graticule labelled in degrees and a legend. A station whose
// position is unknown (no longitude) or impossible (beyond ±90° latitude or
// ±180° longitude, as a classic record may hold) is listed under the map
// instead, never drawn at a made-up place.
//
// The frame is the stations' extent with a margin, not the whole globe, so
// that the stations of one region stay apart: the extent widened by 5 % of
// its larger side (at least 1°) on every side, then out to the graticule's
// next line, and no farther than the globe. The graticule's step (1, 2, 5,
// 10, 15 or 30°) is the finest whose lines lie 48 px apart or more.
//
// The stations come one at a time, in page order; the map holds the first
// kMappedStations of them, so a run of any size keeps a bounded map, and
// says how many it left out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "plots/station_text.h"
#include "smr/model.h"

namespace plots {

inline constexpr std::size_t kMappedStations = 10000;

struct MapStation {
  std::size_t index = 0;  // the station's place on the page, from 1 (its rows are "s" INDEX)
  std::string name;       // as the page shows it
  double latitude = 0.0;  // signed decimal degrees, negative in the south
  std::optional<double> longitude;  // negative in the west; none: unknown
  smr::MoistureRegime regime = smr::MoistureRegime::Undefined;
};

// The map's entry for station `index` of the page: its name and position
// from `facts` (null: the first record's name and latitude, no longitude)
// and its station moisture regime. None for a station without years, which
// has no regime.
std::optional<MapStation> MapStationOf(const smr::StationResult& station, std::size_t index,
                                       const StationFacts* facts);

// The part of the globe the map shows, in degrees; every side on a line of
// the graticule.
struct MapFrame {
  double west = -180.0, east = 180.0, south = -90.0, north = 90.0;
  double step = 30.0;  // between graticule lines
  double scale = 1.0;  // pixels per degree, the same both ways
};

// The frame of points at `longitudes` and `latitudes` (as many of each, at
// least one, every one on the globe).
MapFrame FrameFor(const std::vector<double>& longitudes, const std::vector<double>& latitudes);

class StationMap {
 public:
  void Add(MapStation station);
  // The page's map section (id "map"): a heading, the SVG (id "station-map")
  // when any station is placed, and the list of the stations that are not
  // (id "unplaced", each linked to its row). Each point is a <circle> with
  // data-station (its rows' id) and data-regime, linked to the row; each
  // graticule line carries data-longitude or data-latitude; each legend
  // swatch data-legend (the regime's name).
  std::string Html() const;

 private:
  std::vector<MapStation> placed_, unplaced_;
  std::size_t stations_ = 0;  // all that were added, mapped or not
};

}  // namespace plots
