/*
 * Turns regime values into plain upper-case words; the two enum overloads return views of string
 * literals, valid for the whole program, while the struct overload builds an owned string.
 */
#include <string>

#include "smr/regimes.h"

namespace smr {

std::string_view RegimeName(MoistureRegime regime) {
  switch (regime) {
    case MoistureRegime::Aridic:
      return "ARIDIC";
    case MoistureRegime::Xeric:
      return "XERIC";
    case MoistureRegime::Ustic:
      return "USTIC";
    case MoistureRegime::Udic:
      return "UDIC";
    case MoistureRegime::Perudic:
      return "PERUDIC";
    case MoistureRegime::Undefined:
      return "UNDEFINED";
  }
  // Reached when the value matches no enumerator, such as an out-of-range integer cast to the
  // enum.
  return "UNDEFINED";
}

std::string_view RegimeName(TemperatureClass kind) {
  switch (kind) {
    case TemperatureClass::None:
      return "";
    case TemperatureClass::Pergelic:
      return "PERGELIC";
    case TemperatureClass::Cryic:
      return "CRYIC";
    case TemperatureClass::Frigid:
      return "FRIGID";
    case TemperatureClass::Mesic:
      return "MESIC";
    case TemperatureClass::Thermic:
      return "THERMIC";
    case TemperatureClass::Hyperthermic:
      return "HYPERTHERMIC";
  }
  return "";
}

std::string RegimeName(const TemperatureRegime& regime) {
  std::string text(RegimeName(regime.kind));
  // None stays empty even with iso set; Mesic with iso gives "ISO MESIC".
  if (regime.iso && !text.empty()) text.insert(0, "ISO ");
  return text;
}

}  // namespace smr
