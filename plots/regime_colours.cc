#include "plots/regime_colours.h"

#include "plots/svg_calendar.h"

namespace plots {

std::string_view RegimeColour(smr::MoistureRegime regime) {
  switch (regime) {
    case smr::MoistureRegime::Aridic:
      return StateColour(static_cast<std::int16_t>(smr::McsState::CompletelyDry));
    case smr::MoistureRegime::Xeric:
      return "#d6a05c";
    case smr::MoistureRegime::Ustic:
      return "#9cc47e";
    case smr::MoistureRegime::Udic:
      return StateColour(static_cast<std::int16_t>(smr::McsState::PartlyDry));
    case smr::MoistureRegime::Perudic:
      return StateColour(static_cast<std::int16_t>(smr::McsState::CompletelyMoist));
    case smr::MoistureRegime::Undefined:
      return "#9e9e9e";
  }
  return "#9e9e9e";  // a value outside the enum
}

}  // namespace plots
