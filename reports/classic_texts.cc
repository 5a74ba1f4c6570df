/*
 * Turns typed moisture and temperature regimes into the fixed-width texts of the classic records
 * and printouts. The two moisture functions are plain switches that return string literals, so
 * callers get pointers that stay valid for the whole run. ClassicTemperatureTexts starts from
 * blank defaults and fills in the prefix and the name separately, the name from a table indexed by
 * the class.
 */
#include "reports/classic_texts.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace reports {
namespace {

constexpr std::array<std::string_view, 6> kTemperatureNames = {"PERGELIC", "CRYIC   ", "FRIGID  ",
                                                               "MESIC   ", "THERMIC ", "HYPERTH."};
static_assert(kTemperatureNames[0].size() == 8 && kTemperatureNames[1].size() == 8 &&
              kTemperatureNames[2].size() == 8 && kTemperatureNames[3].size() == 8 &&
              kTemperatureNames[4].size() == 8 && kTemperatureNames[5].size() == 8);
// The table is indexed by kind - 1, so its order has to follow the enumerators. The check pins
// both ends; the names between them must be kept in order by hand.
static_assert(static_cast<int>(smr::TemperatureClass::Pergelic) == 1 &&
              static_cast<int>(smr::TemperatureClass::Hyperthermic) == 6);  // names by kind - 1

constexpr std::string_view kIsoPrefix = " ISO";

}  // namespace

const char* YearlyRegimeText(smr::MoistureRegime regime) {
  switch (regime) {
    case smr::MoistureRegime::Aridic:
      return " ARIDIC ";
    case smr::MoistureRegime::Xeric:
      return " XERIC  ";
    case smr::MoistureRegime::Ustic:
      return " USTIC  ";
    case smr::MoistureRegime::Udic:
      return "  UDIC  ";
    case smr::MoistureRegime::Perudic:
      return "PERUDIC ";
    case smr::MoistureRegime::Undefined:
      return "UNDEFIN.";
  }
  // Without a default label compilers can warn about an enumerator left out of the switch; this
  // return covers a value outside the enumeration.
  return "UNDEFIN.";
}

const char* StationRegimeText(smr::MoistureRegime regime) {
  switch (regime) {
    case smr::MoistureRegime::Aridic:
      return "ARIDIC  ";
    case smr::MoistureRegime::Xeric:
      return "XERIC   ";
    case smr::MoistureRegime::Ustic:
      return "USTIC   ";
    case smr::MoistureRegime::Udic:
      return "UDIC    ";
    case smr::MoistureRegime::Perudic:
      return "PERUDIC ";
    case smr::MoistureRegime::Undefined:
      return "UNDEFIN.";
  }
  return "UNDEFIN.";
}

TemperatureTexts ClassicTemperatureTexts(const smr::TemperatureRegime& regime) {
  TemperatureTexts texts;
  if (regime.iso) texts.isoPrefix = kIsoPrefix;
  switch (regime.kind) {
    case smr::TemperatureClass::None:
      return texts;
    case smr::TemperatureClass::Pergelic:
    case smr::TemperatureClass::Cryic:
    case smr::TemperatureClass::Frigid:
    case smr::TemperatureClass::Mesic:
    case smr::TemperatureClass::Thermic:
    case smr::TemperatureClass::Hyperthermic:
      // Hyperthermic, 6, takes index 5, "HYPERTH."; None has returned before the subtraction.
      texts.temperatureRegimeName = kTemperatureNames[static_cast<std::size_t>(regime.kind) - 1];
      return texts;
  }
  return texts;
}

}  // namespace reports
