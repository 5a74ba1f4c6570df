// A run's results as one self-contained HTML page: the model constants, a
// sortable table with one row per station, and the stations' pictures, with
// nothing fetched from elsewhere (inline style and script only).
//
// The page is written station by station, and every piece is handed back to
// the caller to write out at once, so a run of any size never holds more
// than one station. To keep the page of a very large run usable in a
// browser, only the first `maxEmbeddedPictures` stations carry their picture
// (inside a closed <details>, which the browser lays out only when opened);
// later stations link to their picture file when the caller wrote one. The
// page says so above the table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "smr/model.h"

namespace plots {

struct HtmlOptions {
  std::string title = "Soil moisture regimes";
  std::size_t maxEmbeddedPictures = 200;
};

class HtmlReport {
 public:
  explicit HtmlReport(HtmlOptions options = {});

  // The head of the page, the constants and the head of the table.
  [[nodiscard]] std::string Begin(const smr::ModelConstants& constants) const;
  // Whether the next station's picture goes into the page (the caller can
  // skip drawing it otherwise).
  bool EmbedsNextPicture() const;
  // One station: its table row and, while under the limit, its picture.
  // `svg`: the picture as StationSvg made it, or empty to have it drawn here
  // when it is embedded. `svgHref`: the picture file relative to the page,
  // linked from the station's name; empty for none.
  [[nodiscard]] std::string AddStation(const smr::StationResult& station, std::string_view svg = {},
                                       std::string_view svgHref = {});
  // The end of the table, the counts, and the script that sorts the table:
  // a click on a column head sorts by it (again: the other way round), as
  // does a page address ending in "#sort=KEY" or "#sort=-KEY" (descending),
  // KEY being a column's data-key. Once it has run the table carries
  // data-sortable="ready" and data-rows (the number of stations it found).
  [[nodiscard]] std::string End() const;

  // The same pieces without the running counts, for callers that make the
  // rows of many stations at once: station `index` (from 1) of the page,
  // with its picture when `embed`; and the end for the final counts.
  [[nodiscard]] static std::string StationRows(const smr::StationResult& station, std::size_t index,
                                               bool embed, std::string_view svg = {},
                                               std::string_view svgHref = {});
  [[nodiscard]] static std::string End(std::size_t stations, std::size_t embedded);

  std::size_t stationCount() const { return stations_; }
  const HtmlOptions& options() const { return options_; }

 private:
  HtmlOptions options_;
  std::size_t stations_ = 0;
  std::size_t embedded_ = 0;
};

}  // namespace plots
