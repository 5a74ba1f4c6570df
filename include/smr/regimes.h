// The classes that the model sorts a soil into: the daily state of the
// moisture control section, the moisture regime of a year or a station, and
// the soil temperature regime. Plain enums; the classic fixed-width report
// texts are made only where the classic records and reports are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace smr {

// The daily state of the moisture control section; the values are the
// classic calendar codes.
enum class McsState : std::int16_t { CompletelyDry = 1, PartlyDry = 2, CompletelyMoist = 3 };

// The soil moisture regime of a year or of a station; the values are the
// classic regime numbers.
enum class MoistureRegime : std::int16_t {
  Aridic = 1,
  Xeric = 2,
  Ustic = 3,
  Udic = 4,
  Perudic = 5,
  Undefined = 6,  // no rule holds
};

// The soil temperature classes. `None` only for a year whose temperatures
// set no class at all (not finite).
enum class TemperatureClass : std::uint8_t {
  None,
  Pergelic,
  Cryic,
  Frigid,
  Mesic,
  Thermic,
  Hyperthermic,
};

// A soil temperature regime: the class, and whether summer and winter soil
// temperatures differ so little that it is the "iso" variant (frigid to
// hyperthermic only).
struct TemperatureRegime {
  TemperatureClass kind = TemperatureClass::None;
  bool iso = false;
  friend bool operator==(const TemperatureRegime&, const TemperatureRegime&) = default;
};

// Upper-case whole words, as the tables, the pictures and the page show
// them: "ARIDIC", "XERIC", "USTIC", "UDIC", "PERUDIC", "UNDEFINED". (The
// classic reports print their own 8-column texts, such as "UNDEFIN.".)
std::string_view RegimeName(MoistureRegime regime);
// "PERGELIC", "CRYIC", "FRIGID", "MESIC", "THERMIC", "HYPERTHERMIC"; "" for None.
std::string_view RegimeName(TemperatureClass kind);
// The class with its variant: "ISO MESIC", "FRIGID"; "" for None.
std::string RegimeName(const TemperatureRegime& regime);

}  // namespace smr
