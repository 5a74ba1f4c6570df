// Small integer codes for the regimes, for rasters and arrays where a cell
// holds a number: 0 is missing (no usable climate), then the model's enum
// order. Each table's index is the code, its entry the name the tables show
// (RegimeName), so a code and its name cannot disagree.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "smr/regimes.h"

namespace grid {

inline constexpr std::uint8_t kMissingCode = 0;

// 1 ARIDIC to 6 UNDEFIN. (no rule holds: a real outcome, never missing).
inline constexpr std::array<std::string_view, 7> kMoistureCodeNames = {
    "", "ARIDIC", "XERIC", "USTIC", "UDIC", "PERUDIC", "UNDEFIN."};

constexpr std::uint8_t MoistureCode(smr::MoistureRegime regime) {
  switch (regime) {
    case smr::MoistureRegime::Aridic:
      return 1;
    case smr::MoistureRegime::Xeric:
      return 2;
    case smr::MoistureRegime::Ustic:
      return 3;
    case smr::MoistureRegime::Udic:
      return 4;
    case smr::MoistureRegime::Perudic:
      return 5;
    case smr::MoistureRegime::Undefined:
      return 6;
  }
  return kMissingCode;
}

// The temperature class alone: 1 PERGELIC to 6 HYPERTH.; None is missing.
inline constexpr std::array<std::string_view, 7> kTemperatureClassCodeNames = {
    "", "PERGELIC", "CRYIC", "FRIGID", "MESIC", "THERMIC", "HYPERTH."};

constexpr std::uint8_t TemperatureClassCode(smr::TemperatureClass kind) {
  switch (kind) {
    case smr::TemperatureClass::None:
      return kMissingCode;
    case smr::TemperatureClass::Pergelic:
      return 1;
    case smr::TemperatureClass::Cryic:
      return 2;
    case smr::TemperatureClass::Frigid:
      return 3;
    case smr::TemperatureClass::Mesic:
      return 4;
    case smr::TemperatureClass::Thermic:
      return 5;
    case smr::TemperatureClass::Hyperthermic:
      return 6;
  }
  return kMissingCode;
}

// The class with its variant in one code: the class codes 1 to 6, then the
// iso variants of frigid to hyperthermic as 7 to 10.
inline constexpr std::array<std::string_view, 11> kTemperatureRegimeCodeNames = {
    "",         "PERGELIC",   "CRYIC",     "FRIGID",      "MESIC",       "THERMIC",
    "HYPERTH.", "ISO FRIGID", "ISO MESIC", "ISO THERMIC", "ISO HYPERTH."};

constexpr std::uint8_t TemperatureRegimeCode(const smr::TemperatureRegime& regime) {
  const std::uint8_t code = TemperatureClassCode(regime.kind);
  // Only frigid (3) to hyperthermic (6) have an iso variant.
  return regime.iso && code >= 3 ? static_cast<std::uint8_t>(code + 4) : code;
}

static_assert(MoistureCode(smr::MoistureRegime::Undefined) + 1 == kMoistureCodeNames.size());
static_assert(TemperatureRegimeCode({smr::TemperatureClass::Hyperthermic, true}) + 1 ==
              kTemperatureRegimeCodeNames.size());
static_assert(TemperatureRegimeCode({smr::TemperatureClass::Cryic, true}) == 2);

}  // namespace grid
