// The soil's water store: 64 equal slots (8 rows of 8, slot s in row
// (s - 1) / 8 + 1, column (s - 1) % 8 + 1). Water enters slot by slot in slot
// order and leaves along the diagonals of the layout, each further slot
// costing more evaporative demand per mm. Slots 9, 17 and 25 are the moisture
// control section (MCS), whose contents alone decide the MCS state.
#pragma once

#include <array>
#include <cstdint>

#include "smr/regimes.h"

namespace smr::moisture {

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

// What the operations below need not look at again, carried by the water
// balance through the many operations of a year so that full slots are not
// passed one by one on the way in, nor dry ones on the way out. A clear bit
// is a promise: notFull bit s - 1 clear means slot s holds its capacity or
// more; wet bit i clear means the slot at removal position i (1.00 mm per mm
// first) holds 0.0 or less. Set bits promise nothing, so the default is right
// for any profile; it stays right while the slots and the capacity change
// only through the two calls below.
struct SlotMasks {
  std::uint64_t notFull = ~std::uint64_t{0};
  std::uint64_t wet = ~std::uint64_t{0};
};

// AddWater and RemoveByDemand, with the same results, skipping the slots that
// `masks` knows to be full or dry and keeping `masks` up to date.
void AddWater(MoistureProfile& profile, float amount, SlotMasks& masks, SlotObserver* observer);
void RemoveByDemand(MoistureProfile& profile, float demand, SlotMasks& masks,
                    SlotObserver* observer);

// A slot holding 0.0 or less is dry: all three MCS slots dry is
// CompletelyDry, some PartlyDry, none CompletelyMoist. Inline and without
// branches: the water balance asks after every slot it changes.
inline smr::McsState EvaluateMcsState(const MoistureProfile& profile) {
  const int dry =
      int{profile.slot[8] <= 0.0f} + int{profile.slot[16] <= 0.0f} + int{profile.slot[24] <= 0.0f};
  constexpr smr::McsState kByDrySlots[] = {smr::McsState::CompletelyMoist, smr::McsState::PartlyDry,
                                           smr::McsState::PartlyDry, smr::McsState::CompletelyDry};
  return kByDrySlots[dry];
}

// Sum of the 64 slots in slot order, accumulated in single precision.
float TotalWater(const MoistureProfile& profile);

}  // namespace smr::moisture
