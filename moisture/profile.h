// The soil's water store: 64 equal slots (8 rows of 8, slot s in row
// (s - 1) / 8 + 1, column (s - 1) % 8 + 1). Water enters slot by slot in slot
// order and leaves along the diagonals of the layout, each further slot
// costing more evaporative demand per mm. Slots 9, 17 and 25 are the moisture
// control section (MCS), whose contents alone decide the MCS state.
#pragma once

#include <array>
#include <cstdint>

namespace moisture {

enum class McsState : std::int16_t { CompletelyDry = 1, PartlyDry = 2, CompletelyMoist = 3 };

inline constexpr std::int32_t kSlotCount = 64;

struct MoistureProfile {
  std::array<float, kSlotCount> slot{};  // mm; slot s is slot[s - 1]
  float slotCapacity = 0.0f;             // mm
};

// Told after every slot that an operation changed, with the amount (mm of
// water, or of demand) still left; 0.0 means the operation is about to end.
class SlotObserver {
 public:
  virtual void SlotChanged(float left) = 0;

 protected:
  ~SlotObserver() = default;
};

// slotCapacity = wtc / 64 (mm).
void SetSlotCapacity(MoistureProfile& profile, float wtc);

// Every slot to 0.0; the capacity stays.
void EmptyProfile(MoistureProfile& profile);

// Places `amount` mm in slot order, topping up each slot below capacity.
// Water left after slot 64 is lost. An amount of 0 or less changes nothing
// and tells the observer nothing.
void AddWater(MoistureProfile& profile, float amount, SlotObserver* observer = nullptr);

// Satisfies up to `demand` mm of evaporative demand along the removal order,
// each slot costing its position's energy (1.00 to 5.00 mm per mm). Demand
// left when the profile is empty is dropped; 0 or less changes nothing.
// Rounding may leave a slot a few units in the last place below 0.0; it is
// kept as it is and counts as dry.
void RemoveByDemand(MoistureProfile& profile, float demand, SlotObserver* observer = nullptr);

// A slot holding 0.0 or less is dry: all three MCS slots dry is
// CompletelyDry, some PartlyDry, none CompletelyMoist.
McsState EvaluateMcsState(const MoistureProfile& profile);

// Sum of the 64 slots in slot order, accumulated in single precision.
float TotalWater(const MoistureProfile& profile);

}  // namespace moisture
