// The colours of the moisture regime maps, indexed by moisture regime code:
// the regimes' colours of every front end (smr/colours.h); missing cells are
// left blank.
#pragma once

#include "smr/colours.h"

namespace grid {

inline constexpr const auto& kMoistureColours = smr::kMoistureCodeColours;

}  // namespace grid
