/*
 * Turns the shared colour of a moisture regime into "#rrggbb" text. The first call builds a static
 * table, and each call returns a view into it, so callers need not keep a copy.
 */
#include "plots/regime_colours.h"

#include <array>
#include <cstddef>
#include <string>

#include "smr/colours.h"

namespace plots {

std::string_view RegimeColour(smr::MoistureRegime regime) {
  // "#rrggbb" of each regime, made once from the shared colours.
  static const std::array<std::string, 7> kHex = [] {
    std::array<std::string, 7> hex;
    for (std::size_t i = 1; i < hex.size(); ++i) {
      const smr::Colour c = smr::MoistureRegimeColour(static_cast<smr::MoistureRegime>(i));
      constexpr char kDigits[] = "0123456789abcdef";
      // High hex digit first: a red of 247 gives 247 >> 4 = 15, 'f', then 247 & 15 = 7, '7'.
      hex[i] = {'#',
                kDigits[c.red >> 4],
                kDigits[c.red & 15],
                kDigits[c.green >> 4],
                kDigits[c.green & 15],
                kDigits[c.blue >> 4],
                kDigits[c.blue & 15]};
    }
    hex[0] = hex[static_cast<std::size_t>(smr::MoistureRegime::Undefined)];
    return hex;
  }();
  const auto index = static_cast<std::size_t>(regime);
  return index < kHex.size() ? kHex[index] : kHex[0];  // kHex[0]: a value outside the enum
}

}  // namespace plots
