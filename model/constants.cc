#include <cmath>

#include "smr/model.h"

namespace smr {

std::optional<BadConstant> CheckConstants(const ModelConstants& c) {
  // Written as "not (valid)" so that a NaN fails. An infinite WTC or FC
  // gives NaN soil temperatures and water, not an answer.
  if (!(c.wtc > 0.0f)) {
    return BadConstant{Constant::Wtc, "the water holding capacity must be above 0 mm"};
  }
  if (!std::isfinite(c.wtc)) {
    return BadConstant{Constant::Wtc, "the water holding capacity must be a finite number of mm"};
  }
  if (!(c.fc > 0.0f))
    return BadConstant{Constant::Fc, "the soil temperature excess must be above 0"};
  if (!std::isfinite(c.fc)) {
    return BadConstant{Constant::Fc, "the soil temperature excess must be a finite number"};
  }
  if (!(c.fcd > 0.0f && c.fcd <= 1.0f)) {
    return BadConstant{Constant::Fcd, "the amplitude factor must be above 0 and at most 1"};
  }
  return std::nullopt;
}

std::string_view ConstantName(Constant which) {
  switch (which) {
    case Constant::Wtc:
      return "whc";
    case Constant::Fc:
      return "fc";
    case Constant::Fcd:
      return "fcd";
  }
  return "whc";
}

}  // namespace smr
