/*
 * Computes twelve monthly evapotranspiration values in two passes over the temperatures.
 * ComputeMonthlyPet first sums HeatTerm over the months above 0 °C into a heat index and derives
 * from it the exponent that the months share. Only then can UnadjustedPet turn one month's
 * temperature into a value, which a day-length factor scales. That factor is read from one row of
 * the northern table or, for the south, interpolated by SouthFactor. Static assertions check the
 * constant tables at build time, and the only state kept between calls is HeatTerm's lookup table.
 */
#include "climate/pet.h"

#include <algorithm>
#include <cstddef>

#include "climate/ieee_arithmetic.h"
#include "climate/power.h"

namespace smr::climate {

namespace {

struct HighTemperatureRow {
  float lowerBound;       // °C; the row holds up to the next row's bound
  float unadjustedValue;  // mm
};

// Above 26.5 °C the formula overshoots; these values replace it.
constexpr std::array<HighTemperatureRow, 24> PetHighTemperatureTable = {{
    {26.5f, 135.0f}, {27.0f, 139.5f}, {27.5f, 143.7f}, {28.0f, 147.8f}, {28.5f, 151.7f},
    {29.0f, 155.4f}, {29.5f, 158.9f}, {30.0f, 162.1f}, {30.5f, 165.2f}, {31.0f, 168.0f},
    {31.5f, 170.7f}, {32.0f, 173.1f}, {32.5f, 175.3f}, {33.0f, 177.2f}, {33.5f, 179.0f},
    {34.0f, 180.5f}, {34.5f, 181.8f}, {35.0f, 182.9f}, {35.5f, 183.7f}, {36.0f, 184.3f},
    {36.5f, 184.7f}, {37.0f, 184.9f}, {37.5f, 185.0f}, {38.0f, 185.0f},
}};

// UnadjustedPet branches on these copies of the table's ends; the assertions below stop the build
// if they and the table drift apart.
constexpr float kFormulaLimit = 26.5f;
constexpr float kTableLimit = 38.0f;
constexpr float kHottestValue = 185.0f;

constexpr bool BoundsStepByHalfDegree() {
  // Exact float comparison is sound here because multiples of 0.5 of this size have no rounding
  // error: row 3 gives 26.5 + 1.5 = 28.0.
  for (std::size_t j = 0; j < PetHighTemperatureTable.size(); ++j)
    if (PetHighTemperatureTable[j].lowerBound != kFormulaLimit + 0.5f * static_cast<float>(j))
      return false;
  return true;
}
static_assert(BoundsStepByHalfDegree());
static_assert(PetHighTemperatureTable.front().lowerBound == kFormulaLimit);
static_assert(PetHighTemperatureTable.back().lowerBound == kTableLimit);
static_assert(PetHighTemperatureTable[1].unadjustedValue == 139.5f);
// Row 22 starts at 37.5 °C and already holds the hottest value, so the result does not jump at 38
// °C.
static_assert(PetHighTemperatureTable[22].unadjustedValue == kHottestValue);

using Factors = std::array<float, 12>;

// Degrees north of each row of NorthDayLengthFactors.
constexpr std::array<std::int32_t, 31> NorthLatitudeRows = {
    0,  5,  10, 15, 20, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
    36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50};

// Rows match NorthLatitudeRows by index alone and columns are months from January, so both arrays
// must change together. Index 6 is 26° N, where June has 1.15.
constexpr std::array<Factors, 31> NorthDayLengthFactors = {{
    {1.04f, 0.94f, 1.04f, 1.01f, 1.04f, 1.01f, 1.04f, 1.04f, 1.01f, 1.04f, 1.01f, 1.04f},
    {1.02f, 0.93f, 1.03f, 1.02f, 1.06f, 1.03f, 1.06f, 1.05f, 1.01f, 1.03f, 0.99f, 1.02f},
    {1.00f, 0.91f, 1.03f, 1.03f, 1.08f, 1.06f, 1.08f, 1.07f, 1.02f, 1.02f, 0.98f, 0.99f},
    {0.97f, 0.91f, 1.03f, 1.04f, 1.11f, 1.08f, 1.12f, 1.08f, 1.02f, 1.01f, 0.95f, 0.97f},
    {0.95f, 0.90f, 1.03f, 1.05f, 1.13f, 1.11f, 1.14f, 1.11f, 1.02f, 1.00f, 0.93f, 0.94f},
    {0.93f, 0.89f, 1.03f, 1.06f, 1.15f, 1.14f, 1.17f, 1.12f, 1.02f, 0.99f, 0.91f, 0.91f},
    {0.92f, 0.88f, 1.03f, 1.06f, 1.15f, 1.15f, 1.17f, 1.12f, 1.02f, 0.99f, 0.91f, 0.91f},
    {0.92f, 0.88f, 1.03f, 1.07f, 1.16f, 1.15f, 1.18f, 1.13f, 1.02f, 0.99f, 0.90f, 0.90f},
    {0.91f, 0.88f, 1.03f, 1.07f, 1.16f, 1.16f, 1.18f, 1.13f, 1.02f, 0.98f, 0.90f, 0.90f},
    {0.91f, 0.87f, 1.03f, 1.07f, 1.17f, 1.16f, 1.19f, 1.13f, 1.03f, 0.98f, 0.90f, 0.89f},
    {0.90f, 0.87f, 1.03f, 1.08f, 1.18f, 1.17f, 1.20f, 1.14f, 1.03f, 0.98f, 0.89f, 0.88f},
    {0.90f, 0.87f, 1.03f, 1.08f, 1.18f, 1.18f, 1.20f, 1.14f, 1.03f, 0.98f, 0.89f, 0.88f},
    {0.89f, 0.86f, 1.03f, 1.08f, 1.19f, 1.19f, 1.21f, 1.15f, 1.03f, 0.98f, 0.88f, 0.87f},
    {0.88f, 0.86f, 1.03f, 1.09f, 1.19f, 1.20f, 1.22f, 1.15f, 1.03f, 0.97f, 0.88f, 0.86f},
    {0.88f, 0.85f, 1.03f, 1.09f, 1.20f, 1.20f, 1.22f, 1.16f, 1.03f, 0.97f, 0.87f, 0.86f},
    {0.87f, 0.85f, 1.03f, 1.09f, 1.21f, 1.21f, 1.23f, 1.16f, 1.03f, 0.97f, 0.86f, 0.85f},
    {0.87f, 0.85f, 1.03f, 1.10f, 1.21f, 1.22f, 1.24f, 1.16f, 1.03f, 0.97f, 0.86f, 0.84f},
    {0.86f, 0.84f, 1.03f, 1.10f, 1.22f, 1.23f, 1.25f, 1.17f, 1.03f, 0.97f, 0.85f, 0.83f},
    {0.85f, 0.84f, 1.03f, 1.10f, 1.23f, 1.24f, 1.25f, 1.17f, 1.04f, 0.96f, 0.84f, 0.83f},
    {0.85f, 0.84f, 1.03f, 1.11f, 1.23f, 1.24f, 1.26f, 1.18f, 1.04f, 0.96f, 0.84f, 0.82f},
    {0.84f, 0.83f, 1.03f, 1.11f, 1.24f, 1.25f, 1.27f, 1.18f, 1.04f, 0.96f, 0.83f, 0.81f},
    {0.83f, 0.83f, 1.03f, 1.11f, 1.25f, 1.26f, 1.27f, 1.19f, 1.04f, 0.96f, 0.82f, 0.80f},
    {0.82f, 0.83f, 1.03f, 1.12f, 1.26f, 1.27f, 1.28f, 1.19f, 1.04f, 0.95f, 0.82f, 0.79f},
    {0.81f, 0.82f, 1.02f, 1.12f, 1.26f, 1.28f, 1.29f, 1.20f, 1.04f, 0.95f, 0.81f, 0.77f},
    {0.81f, 0.82f, 1.02f, 1.13f, 1.27f, 1.29f, 1.30f, 1.20f, 1.04f, 0.95f, 0.80f, 0.76f},
    {0.80f, 0.81f, 1.02f, 1.13f, 1.28f, 1.29f, 1.31f, 1.21f, 1.04f, 0.94f, 0.79f, 0.75f},
    {0.79f, 0.81f, 1.02f, 1.13f, 1.29f, 1.31f, 1.32f, 1.22f, 1.04f, 0.94f, 0.79f, 0.74f},
    {0.77f, 0.80f, 1.02f, 1.14f, 1.30f, 1.32f, 1.33f, 1.22f, 1.04f, 0.93f, 0.78f, 0.73f},
    {0.76f, 0.80f, 1.02f, 1.14f, 1.31f, 1.33f, 1.34f, 1.23f, 1.05f, 0.93f, 0.77f, 0.72f},
    {0.75f, 0.79f, 1.02f, 1.14f, 1.32f, 1.34f, 1.35f, 1.24f, 1.05f, 0.93f, 0.76f, 0.71f},
    {0.74f, 0.78f, 1.02f, 1.15f, 1.33f, 1.36f, 1.37f, 1.25f, 1.06f, 0.92f, 0.76f, 0.70f},
}};

// Degrees south of each row of SouthDayLengthFactors.
constexpr std::array<std::int32_t, 13> SouthLatitudeRows = {5,  10, 15, 20, 25, 30, 35,
                                                            40, 42, 44, 46, 48, 50};

// Paired by index with SouthLatitudeRows, whose steps shrink from 5° to 2° beyond 40°; SouthFactor
// therefore works out the width of each gap instead of assuming one.
constexpr std::array<Factors, 13> SouthDayLengthFactors = {{
    {1.06f, 0.95f, 1.04f, 1.00f, 1.02f, 0.99f, 1.02f, 1.03f, 1.00f, 1.05f, 1.03f, 1.06f},
    {1.08f, 0.97f, 1.05f, 0.99f, 1.01f, 0.96f, 1.00f, 1.01f, 1.00f, 1.06f, 1.05f, 1.10f},
    {1.12f, 0.98f, 1.05f, 0.98f, 0.98f, 0.94f, 0.97f, 1.00f, 1.00f, 1.07f, 1.07f, 1.12f},
    {1.14f, 1.00f, 1.05f, 0.97f, 0.96f, 0.91f, 0.95f, 0.99f, 1.00f, 1.08f, 1.09f, 1.15f},
    {1.17f, 1.01f, 1.05f, 0.96f, 0.94f, 0.88f, 0.93f, 0.98f, 1.00f, 1.10f, 1.11f, 1.18f},
    {1.20f, 1.03f, 1.06f, 0.95f, 0.92f, 0.85f, 0.90f, 0.96f, 1.00f, 1.12f, 1.14f, 1.21f},
    {1.23f, 1.04f, 1.06f, 0.94f, 0.89f, 0.82f, 0.87f, 0.94f, 1.00f, 1.13f, 1.17f, 1.25f},
    {1.27f, 1.06f, 1.07f, 0.93f, 0.86f, 0.78f, 0.84f, 0.92f, 1.00f, 1.15f, 1.20f, 1.29f},
    {1.28f, 1.07f, 1.07f, 0.92f, 0.85f, 0.76f, 0.82f, 0.92f, 1.00f, 1.16f, 1.22f, 1.31f},
    {1.30f, 1.08f, 1.07f, 0.92f, 0.83f, 0.74f, 0.81f, 0.91f, 0.99f, 1.17f, 1.23f, 1.33f},
    {1.32f, 1.10f, 1.07f, 0.91f, 0.82f, 0.72f, 0.79f, 0.90f, 0.99f, 1.17f, 1.25f, 1.35f},
    {1.34f, 1.11f, 1.08f, 0.90f, 0.80f, 0.70f, 0.76f, 0.89f, 0.99f, 1.18f, 1.27f, 1.37f},
    {1.37f, 1.12f, 1.08f, 0.89f, 0.77f, 0.67f, 0.74f, 0.88f, 0.99f, 1.19f, 1.29f, 1.41f},
}};

template <std::size_t N>
constexpr bool Ascending(const std::array<std::int32_t, N>& rows) {
  // Equal neighbours fail too: SouthFactor divides by the difference of adjacent rows, and
  // RowsAtOrBelow stops at the first row above the latitude, so it needs sorted rows.
  for (std::size_t k = 1; k < N; ++k)
    if (rows[k] <= rows[k - 1]) return false;
  return true;
}
static_assert(Ascending(NorthLatitudeRows) && Ascending(SouthLatitudeRows));
static_assert(NorthLatitudeRows.front() == 0 && NorthLatitudeRows.back() == 50);
static_assert(NorthLatitudeRows[5] == 25 && NorthLatitudeRows[6] == 26);
static_assert(SouthLatitudeRows.front() == 5 && SouthLatitudeRows.back() == 50);
// An initializer with too few rows would still compile and leave zeros at the end; checking the
// last element catches that.
static_assert(NorthDayLengthFactors[0][0] == 1.04f && NorthDayLengthFactors[30][11] == 0.70f);
static_assert(SouthDayLengthFactors[0][0] == 1.06f && SouthDayLengthFactors[12][11] == 1.41f);

// Number of leading rows at or below `latitude`: 0 when it lies below the
// first row, the row count when it lies at or beyond the last.
template <std::size_t N>
std::size_t RowsAtOrBelow(const std::array<std::int32_t, N>& rows, float latitude) {
  // The count is also the index of the next row up: 12° in the southern rows gives 2, with 10° at
  // index 1 and 15° at index 2.
  std::size_t k = 0;
  while (k < N && static_cast<float>(rows[k]) <= latitude) ++k;
  return k;
}

float UnadjustedPet(float t, float heatIndex, float exponent) {
  // This test must precede the division by heatIndex, which is 0 in a year without a month above 0
  // °C.
  if (t <= 0.0f) return 0.0f;
  if (t < kFormulaLimit) return 16.0f * Power(10.0f * t / heatIndex, exponent);
  // From 26.5 °C on, a month's value depends on its own temperature alone, not on heatIndex or
  // exponent.
  if (t >= kTableLimit) return kHottestValue;
  // The last row only closes the one before it.
  std::size_t j = 0;
  // The limit on j keeps the look at row j + 1 inside the table. For 27.4 °C the search passes
  // 27.0, stops before 27.5 and gives 139.5.
  while (j + 2 < PetHighTemperatureTable.size() && t >= PetHighTemperatureTable[j + 1].lowerBound)
    ++j;
  return PetHighTemperatureTable[j].unadjustedValue;
}

// The southern factor of month m: linear in minutes of latitude between the
// row at or below the station and the next; below 5° S the equator row of the
// northern table stands in for the missing 0° row.
float SouthFactor(std::size_t m, std::int32_t degrees, std::int32_t minutes, float latitude) {
  // The float latitude only selects the rows; the position between them comes from whole minutes,
  // free of the rounding in minutes / 60.
  const std::size_t k = RowsAtOrBelow(SouthLatitudeRows, latitude);
  if (k == 0) {
    const float n = NorthDayLengthFactors[0][m];
    const float s = SouthDayLengthFactors[0][m];
    // 300 is the 5° gap in minutes. At 2°30' S the fraction is 150 / 300, so January lies halfway
    // between 1.04 and 1.06, at 1.05.
    return n + (s - n) * static_cast<float>(60 * degrees + minutes) / 300.0f;
  }
  // From 50° S on there is no row above to interpolate towards, and index k would be past the end,
  // so the last row holds.
  if (k == SouthLatitudeRows.size()) return SouthDayLengthFactors[k - 1][m];
  const float lower = SouthDayLengthFactors[k - 1][m];
  const float upper = SouthDayLengthFactors[k][m];
  // For 12°0' S, k is 2, num is (12 - 10) * 60 = 120 and den is 300, so January gets 1.08 + 0.04 *
  // 120 / 300 = 1.096.
  const std::int32_t num = (degrees - SouthLatitudeRows[k - 1]) * 60 + minutes;
  const std::int32_t den = (SouthLatitudeRows[k] - SouthLatitudeRows[k - 1]) * 60;
  // The product is taken before the division; regrouping could change the last bit of the result.
  return lower + ((upper - lower) * static_cast<float>(num)) / static_cast<float>(den);
}

// The heat terms of the temperatures 0.1 to 99.9 °C in steps of 0.1, each
// temperature as the climate reader forms it (tenths divided by ten, rounded
// once): Power's own values, so a hit gives what Power would.
struct HeatTermTable {
  static constexpr std::int32_t kTenths = 999;
  // Index k stands for k tenths of a degree. Slot 0 keeps its zeros and never matches, since
  // HeatTerm looks up only t > 0.
  std::array<float, kTenths + 1> temperature{};
  std::array<float, kTenths + 1> heatTerm{};
};

HeatTermTable MakeHeatTermTable() {
  HeatTermTable table;
  for (std::int32_t k = 1; k <= HeatTermTable::kTenths; ++k) {
    const auto i = static_cast<std::size_t>(k);
    table.temperature[i] = static_cast<float>(k) / 10.0f;
    // This must stay the same expression as the fallback in HeatTerm, or table hits and misses
    // would give different bits.
    table.heatTerm[i] = Power(table.temperature[i] / 5.0f, 1.514f);
  }
  return table;
}

}  // namespace

float HeatTerm(float t) {
  // Built once, on the first call, and only read afterwards; the language makes this
  // initialization safe between threads.
  static const HeatTermTable kTable = MakeHeatTermTable();
  // The comparisons keep NaN and the tenths beyond the table out.
  const float tenths = t * 10.0f + 0.5f;
  if (t > 0.0f && tenths < static_cast<float>(HeatTermTable::kTenths + 1)) {
    // Truncating after adding 0.5 picks the nearest tenth: 18.3 becomes about 183.5 and index 183.
    // The range test has to come first, because casting NaN or a value too large for the type is
    // undefined.
    const auto i = static_cast<std::size_t>(tenths);
    // Only an identical float may use the entry: 18.31 also lands on index 183, fails this
    // comparison and goes to Power.
    if (kTable.temperature[i] == t) return kTable.heatTerm[i];
  }
  return Power(t / 5.0f, 1.514f);
}

void ComputeMonthlyPet(const std::array<float, 12>& temperature, std::int32_t latitudeDegrees,
                       std::int32_t latitudeMinutes, std::array<float, 12>& pet, char hemisphere) {
  const float latitude =
      static_cast<float>(latitudeDegrees) + static_cast<float>(latitudeMinutes) / 60.0f;

  // Accumulated in month order in single precision: the sum's rounding is
  // part of the historic results.
  float heatIndex = 0.0f;
  // Months at or below 0 °C must be left out, as Power returns NaN for a base that is not positive
  // and one NaN would spoil the whole sum.
  for (const float t : temperature)
    if (t > 0.0f) heatIndex += HeatTerm(t);

  const float i2 = heatIndex * heatIndex;
  const float i3 = heatIndex * heatIndex * heatIndex;
  // A cubic in the heat index, evaluated in the written order; a nested form could round
  // differently. An index of 100 gives 0.675 - 0.771 + 1.792 + 0.49239 = 2.18839.
  const float exponent = 6.75e-7f * i3 - 7.71e-5f * i2 + 0.01792f * heatIndex + 0.49239f;

  // Only a capital S selects the south. In the north, 25°59' counts 6 rows and takes index 5, the
  // 25° row; a count of 0 is raised to 1 first, so the unsigned subtraction cannot wrap.
  const bool south = hemisphere == 'S';
  // A negative northern latitude lies below every row: the equator row serves.
  const std::size_t northRow =
      south ? 0 : std::max<std::size_t>(RowsAtOrBelow(NorthLatitudeRows, latitude), 1) - 1;

  for (std::size_t m = 0; m < 12; ++m) {
    const float unadjusted = UnadjustedPet(temperature[m], heatIndex, exponent);
    // The zero is stored explicitly because the caller's array may hold old values.
    if (unadjusted <= 0.0f) {
      pet[m] = 0.0f;
      continue;
    }
    // The northern row is the same for the whole year and was chosen before the loop, while
    // SouthFactor finds its rows again for each month.
    const float factor = south ? SouthFactor(m, latitudeDegrees, latitudeMinutes, latitude)
                               : NorthDayLengthFactors[northRow][m];
    pet[m] = unadjusted * factor;
  }
}

}  // namespace smr::climate
