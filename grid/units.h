// The units of a climate variable and how its values convert to the
// model's degrees C and mm per month: the same spellings the Python package
// accepts. Units are compared case-blind with runs of blanks as one.
#pragma once

#include <optional>
#include <string_view>

namespace grid {

enum class Variable : unsigned char { Temperature, Precipitation };

struct UnitConversion {
  double offset = 0.0;     // added: -273.15 for kelvin
  bool perSecond = false;  // a flux: multiplied by the seconds of its month
};

// The conversion for `units`; no units at all mean degrees C or mm. Nothing
// for units the program does not know.
std::optional<UnitConversion> FindUnits(Variable variable, std::string_view units);

// The units known for a variable, for the message that refuses others.
std::string_view KnownUnits(Variable variable);

std::string_view VariableName(Variable variable);  // "temperature", "precipitation"

}  // namespace grid
