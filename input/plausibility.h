// Plausibility of the climate values: values in units the model does not
// take (°F, metres, a WHC in metres) are well formed and run silently. These
// rules, each with a threshold no real climate meets, say what the data look
// like and what to do; they never change what is simulated. Every front end
// checks its input through them: smr-batch and the Python tables station by
// station (StationPlausibility), smr-grid and the Python grids on a sample
// of cells (PlausibilityCheck::AddCell).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "input/cell_years.h"
#include "smr/climate.h"
#include "smr/input.h"

namespace smr::input {

// What a rule looks at over all the months of a station or cell.
enum class PlausibilityQuantity : std::uint8_t {
  LowestTemperature,     // degrees C: the coldest month of every year
  Whc,                   // mm: the water holding capacity it is simulated with
  HighestPrecipitation,  // mm: the wettest month of every year
};

struct PlausibilityRule {
  PlausibilityQuantity quantity;
  bool above;                  // it holds when the quantity is above `threshold`; else below it
  float threshold;             // in the quantity's unit
  std::string_view condition;  // what the data look like
  std::string_view advice;     // what they may be, and what to do
};

inline constexpr std::array<PlausibilityRule, 3> kPlausibilityRules = {{
    {PlausibilityQuantity::LowestTemperature, true, 40.0f,
     "every monthly temperature is above 40 \u00B0C",
     "degrees F? The model takes \u00B0C; give english units (a CSV units column, a classic "
     "record's units letter) or convert"},
    {PlausibilityQuantity::Whc, false, 10.0f, "the WHC is below 10 mm",
     "metres or centimetres? The WHC is in mm (200 mm is 0.2 m or 20 cm)"},
    {PlausibilityQuantity::HighestPrecipitation, false, 1.0f,
     "every monthly precipitation of every year is below 1 mm",
     "metres? Precipitation is in mm (a hyper-arid station can be this dry; then ignore this)"},
}};
static_assert(kPlausibilityRules[0].quantity == PlausibilityQuantity::LowestTemperature &&
              kPlausibilityRules[1].quantity == PlausibilityQuantity::Whc &&
              kPlausibilityRules[2].quantity == PlausibilityQuantity::HighestPrecipitation);

// The extremes a station or cell reaches over its months; a NaN month
// counts for neither. With no month at all, no rule of the months holds.
struct ValueExtremes {
  float lowestTemperature = std::numeric_limits<float>::infinity();
  float highestPrecipitation = -std::numeric_limits<float>::infinity();
  float whc = std::numeric_limits<float>::quiet_NaN();  // mm; NaN: not checked
  bool anyMonth = false;

  void AddMonth(float temperature, float precipitation);
  void AddYear(const smr::StationYear& year);
  // Whether the rule holds: false for a quantity never given.
  bool Holds(const PlausibilityRule& rule) const;
};

// The cell's months (NaN ones skipped) with the WHC it is simulated with.
ValueExtremes ExtremesOf(const CellSeries& cell, float whc);

// The stations or cells of one input for which each rule holds: how many,
// and the first.
class PlausibilityCheck {
 public:
  void Add(std::string_view name, const ValueExtremes& extremes);
  // A sampled cell, named as messages show it ("column 3, row 7").
  void AddCell(std::string_view name, const CellSeries& cell, float whc) {
    Add(name, ExtremesOf(cell, whc));
  }
  // Counts a later part of the same input (a grid's next window) in.
  void Merge(const PlausibilityCheck& later);

  // One warning per rule that holds somewhere, in the table's order:
  // "INPUT: warning: CONDITION at N of M ITEMS (first: NAME): ADVICE", the
  // input named by `where` for the rule's quantity (the file of the values
  // it looks at), ITEMS such as "stations" or "cells sampled".
  std::vector<std::string> Warnings(const std::function<std::string(PlausibilityQuantity)>& where,
                                    std::string_view items) const;
  std::size_t checked() const { return checked_; }

 private:
  struct Hits {
    std::size_t count = 0;
    std::string first;
  };
  std::size_t checked_ = 0;
  std::array<Hits, kPlausibilityRules.size()> hits_;
};

// The stations of a climate input as smr-batch reads them: consecutive
// records of one station key from one source are one station, checked once
// it ends. A check for each source, told in the order the sources came.
class StationPlausibility {
 public:
  // `whc`: what a station is simulated with, in mm, where its rows give
  // none of their own.
  explicit StationPlausibility(float whc) : whc_(whc) {}
  void Add(const RecordRun& run);
  void AddYear(std::string_view source, std::string_view key, std::string_view name,
               const smr::StationYear& year);
  // Ends the last station: each source's warnings, "FILE: warning: ...".
  [[nodiscard]] std::vector<std::string> Finish();

 private:
  void Start(std::string_view source, std::string_view key, std::string_view name);
  void EndStation();
  struct Source {
    std::string name;
    PlausibilityCheck check;
  };
  float whc_;
  std::vector<Source> sources_;
  std::string key_;
  std::string name_;
  bool inStation_ = false;
  ValueExtremes station_;
};

// A grid's cells sampled by a check: every `stride`-th cell (cell index %
// stride == 0, the cells counted row by row), so that about kSampledCells
// are sampled.
inline constexpr std::size_t kSampledCells = 1024;
std::size_t SampleStride(std::size_t cells);

}  // namespace smr::input
