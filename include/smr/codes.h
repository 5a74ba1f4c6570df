// Small integer codes for the regimes, for rasters and arrays where a cell
// holds a number (the grid program's class bands; one table for every front
// end that writes such arrays): 0 is missing (no usable climate), then the model's enum
// order. Each name table's index is the code, its entry the regime's one
// name (smr::RegimeName) placed through the code function itself, so a code
// and its name cannot disagree.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "smr/regimes.h"

namespace smr {

inline constexpr std::uint8_t kMissingCode = 0;

// With the missing code: 1 ARIDIC to 6 UNDEFINED (no rule holds: a real
// outcome, never missing).
inline constexpr std::size_t kMoistureCodeCount = 7;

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

// The temperature class alone: 1 PERGELIC to 6 HYPERTHERMIC; None is missing.
inline constexpr std::size_t kTemperatureClassCodeCount = 7;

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
inline constexpr std::size_t kTemperatureRegimeCodeCount = 11;

constexpr std::uint8_t TemperatureRegimeCode(const smr::TemperatureRegime& regime) {
  const std::uint8_t code = TemperatureClassCode(regime.kind);
  // Only frigid (3) to hyperthermic (6) have an iso variant.
  return regime.iso && code >= 3 ? static_cast<std::uint8_t>(code + 4) : code;
}

static_assert(MoistureCode(smr::MoistureRegime::Undefined) + 1 == kMoistureCodeCount);
static_assert(TemperatureClassCode(smr::TemperatureClass::Hyperthermic) + 1 ==
              kTemperatureClassCodeCount);
static_assert(TemperatureRegimeCode({smr::TemperatureClass::Hyperthermic, true}) + 1 ==
              kTemperatureRegimeCodeCount);
static_assert(TemperatureRegimeCode({smr::TemperatureClass::Cryic, true}) == 2);

namespace detail {
inline constexpr smr::TemperatureClass kClasses[] = {
    smr::TemperatureClass::Pergelic, smr::TemperatureClass::Cryic,
    smr::TemperatureClass::Frigid,   smr::TemperatureClass::Mesic,
    smr::TemperatureClass::Thermic,  smr::TemperatureClass::Hyperthermic};
}  // namespace detail

// Index: the code; "" for kMissingCode.
inline const std::array<std::string_view, kMoistureCodeCount>& MoistureCodeNames() {
  static const std::array<std::string_view, kMoistureCodeCount> kNames = [] {
    std::array<std::string_view, kMoistureCodeCount> names{};
    for (const smr::MoistureRegime regime :
         {smr::MoistureRegime::Aridic, smr::MoistureRegime::Xeric, smr::MoistureRegime::Ustic,
          smr::MoistureRegime::Udic, smr::MoistureRegime::Perudic,
          smr::MoistureRegime::Undefined}) {
      names[MoistureCode(regime)] = smr::RegimeName(regime);
    }
    return names;
  }();
  return kNames;
}

inline const std::array<std::string_view, kTemperatureClassCodeCount>& TemperatureClassCodeNames() {
  static const std::array<std::string_view, kTemperatureClassCodeCount> kNames = [] {
    std::array<std::string_view, kTemperatureClassCodeCount> names{};
    for (const smr::TemperatureClass kind : detail::kClasses) {
      names[TemperatureClassCode(kind)] = smr::RegimeName(kind);
    }
    return names;
  }();
  return kNames;
}

// "ISO MESIC" for code 8.
inline const std::array<std::string_view, kTemperatureRegimeCodeCount>&
TemperatureRegimeCodeNames() {
  // "ISO MESIC" is made by RegimeName, not a literal: its text is kept here.
  static const std::array<std::string, kTemperatureRegimeCodeCount> kText = [] {
    std::array<std::string, kTemperatureRegimeCodeCount> text{};
    for (const smr::TemperatureClass kind : detail::kClasses) {
      const smr::TemperatureRegime plain = {kind, false}, iso = {kind, true};
      text[TemperatureRegimeCode(plain)] = smr::RegimeName(plain);
      // Below frigid the iso flag makes no code of its own.
      if (TemperatureRegimeCode(iso) != TemperatureRegimeCode(plain)) {
        text[TemperatureRegimeCode(iso)] = smr::RegimeName(iso);
      }
    }
    return text;
  }();
  static const std::array<std::string_view, kTemperatureRegimeCodeCount> kNames = [] {
    std::array<std::string_view, kTemperatureRegimeCodeCount> names{};
    for (std::size_t code = 0; code < names.size(); ++code) names[code] = kText[code];
    return names;
  }();
  return kNames;
}

}  // namespace smr
