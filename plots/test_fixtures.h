// Stations made by hand, for the tests and the example picture: they do not
// need the model to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "smr/model.h"

namespace plots {

// A dry-summer station: monthly rain and evaporative demand of a
// Mediterranean climate varied from year to year, and daily MCS states from
// a simple bucket of 200 mm, so that the calendar looks like a real one.
// Years `firstYear`, `firstYear` + 1, ...; deterministic.
smr::StationResult ExampleStation(std::string_view name, int years, std::int16_t firstYear,
                                  char hemisphere = 'N');

// How often `what` stands in `text`, overlaps counted.
std::size_t Count(const std::string& text, const std::string& what);

}  // namespace plots
