// A run's results as one self-contained HTML page: the model constants, a
// sortable table with one row per station, the stations' pictures and a map
// of them, with nothing fetched from elsewhere (inline style and script
// only).
//
// The page is made of pieces that the caller writes out one after another:
// the head, the rows of each station, the end. No piece needs the others, so
// a run of any size never holds more than one station, and workers can make
// the rows of many stations at once. To keep the page of a very large run
// usable in a browser, only the first stations carry their picture (inside a
// closed <details>, which the browser lays out only when opened); later
// stations link to their picture file when the caller wrote one. The page
// says so above the table. The map is written with the end, once every
// station is known, and shown above the table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "plots/station_map.h"
#include "plots/station_text.h"
#include "smr/model.h"

namespace plots {

// The head of the page, the constants and the head of the table; the page
// says that the first `embeddedLimit` stations carry their picture.
// `withWhc`: a WHC column, the stations' rows each giving theirs.
[[nodiscard]] std::string HtmlPageHead(const smr::ModelConstants& constants,
                                       std::size_t embeddedLimit, bool withWhc = false);

// Station `index` (from 1) of the page: its table row and, when `embed`, its
// picture. `svg`: the picture as StationSvg made it, or empty to have it drawn
// here when it is embedded. `svgHref`: the picture file relative to the page,
// linked from the station's name; empty for none. `facts`: the whole name,
// the whole id, shown after the name, and the coordinates as given (cut to
// four decimals, the whole value in the cell's title); null: the first
// record's name, id and latitude, and no longitude. `whc`: the WHC the
// station was simulated with, for a page whose head has the WHC column.
[[nodiscard]] std::string HtmlStationRows(const smr::StationResult& station, std::size_t index,
                                          bool embed, std::string_view svg = {},
                                          std::string_view svgHref = {},
                                          const StationFacts* facts = nullptr,
                                          std::optional<float> whc = std::nullopt);

// The end of the table, the counts (`stations` in all, `embedded` of them
// with their picture), the map of the stations and the script that sorts the
// table: a click on a column head sorts by it (again: the other way round),
// as does a page address ending in "#sort=KEY" or "#sort=-KEY" (descending),
// KEY being a column's data-key. Once it has run the table carries
// data-sortable="ready" and data-rows (the number of stations it found).
[[nodiscard]] std::string HtmlPageEnd(std::size_t stations, std::size_t embedded,
                                      const StationMap& map);

}  // namespace plots
