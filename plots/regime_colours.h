// The colour of each soil moisture regime wherever the page shows one (the
// station table's moisture cells, the map's points and its legend). The
// three regimes that stand for a state of the moisture control section take
// the calendar's colour of that state (aridic the completely dry sand, udic
// the partly dry teal, perudic the completely moist navy); xeric and ustic
// lie between them, undefined is grey: the colours of every front end
// (smr/colours.h), as "#rrggbb".
#pragma once

#include <string_view>

#include "smr/regimes.h"

namespace plots {

// "#rrggbb".
std::string_view RegimeColour(smr::MoistureRegime regime);

}  // namespace plots
