// The classic fixed-width texts of the regimes, as the scratch records and
// the printed reports carry them: the one place where a typed regime
// becomes "UNDEFIN." or " ISO". The tables, the pictures and the page show
// smr::RegimeName instead.
#pragma once

#include <string>

#include "smr/regimes.h"

namespace reports {

// The 8-character yearly text, blanks included: " ARIDIC ", " XERIC  ",
// " USTIC  ", "  UDIC  ", "PERUDIC ", "UNDEFIN.".
const char* YearlyRegimeText(smr::MoistureRegime regime);

// The station regime as printed, 8 characters: "ARIDIC  ", "XERIC   ",
// "USTIC   ", "UDIC    ", "PERUDIC ", "UNDEFIN." (the yearly texts place
// their blanks differently).
const char* StationRegimeText(smr::MoistureRegime regime);

// A temperature regime as the year summary record holds it.
struct TemperatureTexts {
  std::string isoPrefix = "    ";                  // " ISO" or four blanks
  std::string temperatureRegimeName = "        ";  // 8 characters
};

// "PERGELIC", "CRYIC   ", "FRIGID  ", "MESIC   ", "THERMIC ", "HYPERTH.", with
// " ISO" for the iso variant; both blank for TemperatureClass::None.
TemperatureTexts ClassicTemperatureTexts(const smr::TemperatureRegime& regime);

}  // namespace reports
