// The picture of one station as a self-contained SVG document: a calendar
// heatmap with one row per year and one column per day, coloured by the
// daily state of the moisture control section, and beneath it the monthly
// means of precipitation and potential evapotranspiration with the mean soil
// temperatures of the station's years.
//
// Palette: light sand for completely dry, mid teal for partly dry, dark navy
// for completely moist. The lightness falls steadily from dry to moist
// (CIE L* about 86, 58, 21), so the states stay apart in grey-scale print,
// and the hues run along the yellow-blue axis that red-green colour-blind
// readers see; darker reads as wetter, as with soil.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plots/station_text.h"
#include "smr/model.h"

namespace plots {

// The fill of a day cell for an MCS code (1 completely dry, 2 partly dry,
// 3 completely moist); any other code is drawn white, as "no state".
std::string_view StateColour(std::int16_t code);

// The whole document, XML declaration included. Each day cell run is a
// <rect> with data-day (first day, 1 to 360) and data-days (length) inside
// the year's <g data-year="...">; runs never cross a month boundary.
// `facts`: the station's whole id and coordinates for the heading, or null
// for the latitude of its first record.
std::string StationSvg(const smr::StationResult& station, const StationFacts* facts = nullptr);

}  // namespace plots
