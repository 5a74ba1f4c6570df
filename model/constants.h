// The three model constants of a run and the one rule that says whether a
// set of them can be simulated. Every front end (the dialogue, the command
// line, the bindings) fills the same struct and asks the same check.
#pragma once

#include <optional>
#include <string_view>

namespace model {

struct ModelConstants {
  float wtc = 200.0f;  // water holding capacity, mm
  float fc = 2.5f;     // soil minus air temperature, degrees C
  float fcd = 0.66f;   // soil's share of the air's seasonal amplitude
};

enum class Constant : unsigned char { Wtc, Fc, Fcd };

struct BadConstant {
  Constant which;
  std::string_view reason;  // "the water holding capacity must be above 0 mm"
};

// WTC > 0, FC > 0, 0 < FCD <= 1; a NaN fails its test. The first constant
// that fails, in the order WTC, FC, FCD.
[[nodiscard]] std::optional<BadConstant> CheckConstants(const ModelConstants& constants);

}  // namespace model
