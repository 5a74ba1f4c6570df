// The picture of one station as a self-contained SVG document: a calendar
// heatmap with one row per year and one column per day, coloured by the
// daily state of the moisture control section, and beneath it the monthly
// means of precipitation and potential evapotranspiration, the monthly mean
// soil temperature curve and the mean soil temperatures of the station's
// years.
//
// Palette: light sand for completely dry, mid teal for partly dry, dark navy
// for completely moist. The lightness falls steadily from dry to moist
// (CIE L* about 86, 58, 21), so the states stay apart in grey-scale print,
// and the hues run along the yellow-blue axis that red-green colour-blind
// readers see; darker reads as wetter, as with soil.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "plots/station_text.h"
#include "smr/model.h"

namespace plots {

// The fill of a day cell for an MCS code (1 completely dry, 2 partly dry,
// 3 completely moist); any other code is drawn white, as "no state".
std::string_view StateColour(std::int16_t code);

// The station's monthly mean soil temperature, °C, January first, over its
// years: each year's monthly air temperature plus FC, its departure from the
// midpoint of the summer and winter three-month means scaled as the model
// damps the seasonal amplitude (by FCD), so that the curve's three-month
// means are the model's summer and winter soil temperatures. The scale is
// read from the year's own summer and winter values; `fcd` serves a year
// whose summer and winter air means are equal. Zeros without years.
std::array<double, 12> MonthlySoilTemperatures(const smr::StationResult& station, double fcd);

// The whole document, XML declaration included. Each day cell run is a
// <rect> with data-day (first day, 1 to 360) and data-days (length) inside
// the year's <g data-year="...">; runs never cross a month boundary.
// `facts`: the station's whole id and coordinates for the heading, or null
// for the latitude of its first record. `fcd`: the run's, as
// MonthlySoilTemperatures takes it.
std::string StationSvg(const smr::StationResult& station, const StationFacts* facts = nullptr,
                       double fcd = smr::ModelConstants{}.fcd);

}  // namespace plots
