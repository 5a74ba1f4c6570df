// The two walks through the slots behind AddWater and RemoveByDemand, with
// the layout tables they follow. They are templates over the observer so that
// the water balance's recorder is called directly, not through a virtual call
// for every slot. For moisture/ alone; everyone else calls profile.h.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "moisture/profile.h"

namespace smr::moisture::slot_walk {

// Slot emptied at each position of the removal order: diagonals of the 8 x 8
// layout, numbered (8 - column) + (row - 1), then by ascending row.
inline constexpr std::array<std::int8_t, kSlotCount> kDrainOrder = {
    8,  7,  16, 6,  15, 24, 5,  14, 23, 32, 4,  13, 22, 31, 40, 3,  12, 21, 30, 39, 48, 2,
    11, 20, 29, 38, 47, 56, 1,  10, 19, 28, 37, 46, 55, 64, 9,  18, 27, 36, 45, 54, 63, 17,
    26, 35, 44, 53, 62, 25, 34, 43, 52, 61, 33, 42, 51, 60, 41, 50, 59, 49, 58, 57};

// Evaporative demand (mm) that removes 1 mm from the slot at each position of
// the removal order (by position, not by slot number).
inline constexpr std::array<float, kSlotCount> kDrainEnergy = {
    1.00f, 1.00f, 1.00f, 1.00f, 1.02f, 1.03f, 1.05f, 1.07f, 1.09f, 1.11f, 1.13f, 1.15f, 1.17f,
    1.19f, 1.21f, 1.23f, 1.26f, 1.28f, 1.31f, 1.34f, 1.37f, 1.40f, 1.43f, 1.46f, 1.49f, 1.53f,
    1.57f, 1.61f, 1.65f, 1.69f, 1.74f, 1.78f, 1.84f, 1.89f, 1.95f, 2.01f, 2.07f, 2.14f, 2.22f,
    2.30f, 2.38f, 2.47f, 2.57f, 2.68f, 2.80f, 2.93f, 3.07f, 3.22f, 3.39f, 3.58f, 3.80f, 4.03f,
    4.31f, 4.62f, 4.98f, 5.00f, 5.00f, 5.00f, 5.00f, 5.00f, 5.00f, 5.00f, 5.00f, 5.00f};

constexpr bool OrderFollowsDiagonals() {
  std::size_t position = 0;
  for (int diagonal = 0; diagonal <= 14; ++diagonal) {
    for (int row = 1; row <= 8; ++row) {
      const int column = 8 - (diagonal - (row - 1));
      if (column < 1 || column > 8) continue;
      if (kDrainOrder[position] != (row - 1) * 8 + column) return false;
      ++position;
    }
  }
  return position == kDrainOrder.size();
}

constexpr bool EnergyNeverFalls() {
  for (std::size_t i = 1; i < kDrainEnergy.size(); ++i)
    if (kDrainEnergy[i] < kDrainEnergy[i - 1]) return false;
  return true;
}

static_assert(OrderFollowsDiagonals());
// The MCS slots 9, 17, 25 are drained at positions 37, 44 and 50.
static_assert(kDrainOrder[36] == 9 && kDrainOrder[43] == 17 && kDrainOrder[49] == 25);
static_assert(kDrainEnergy[4] == 1.02f && kDrainEnergy[54] == 4.98f && kDrainEnergy[55] == 5.0f);
static_assert(EnergyNeverFalls());

// Removal position of each slot (slot s at index s - 1).
constexpr std::array<std::int8_t, kSlotCount> PositionsInDrainOrder() {
  std::array<std::int8_t, kSlotCount> position{};
  for (std::size_t i = 0; i < kDrainOrder.size(); ++i)
    position[static_cast<std::size_t>(kDrainOrder[i] - 1)] = static_cast<std::int8_t>(i);
  return position;
}
inline constexpr std::array<std::int8_t, kSlotCount> kDrainPosition = PositionsInDrainOrder();
static_assert(kDrainPosition[7] == 0 && kDrainPosition[8] == 36 && kDrainPosition[56] == 63);

inline constexpr std::uint64_t Bit(std::size_t i) { return std::uint64_t{1} << i; }

// An observer told nothing, for the operations nobody watches.
struct Unobserved {
  void SlotChanged(float /*left*/) {}
};

// The walk of AddWater. Each formula is evaluated in double and rounded to
// float once, when stored. The slots are visited in slot order, as the set
// bits of notFull come.
template <typename Observer>
void Fill(MoistureProfile& profile, float amount, SlotMasks& masks, Observer& observer) {
  if (!(amount > 0.0f)) return;
  const float capacity = profile.slotCapacity;
  for (std::uint64_t left = masks.notFull; left != 0; left &= left - 1) {
    const auto s = static_cast<std::size_t>(std::countr_zero(left));
    float& slot = profile.slot[s];
    if (slot >= capacity) {
      masks.notFull &= ~Bit(s);
      continue;
    }
    masks.wet |= Bit(static_cast<std::size_t>(kDrainPosition[s]));
    const float room = static_cast<float>(double{capacity} - double{slot});
    if (room < amount) {
      slot = capacity;  // room is not NaN, so neither is the capacity: the slot is full
      masks.notFull &= ~Bit(s);
      amount = static_cast<float>(double{amount} - double{room});
      observer.SlotChanged(amount);
    } else {
      slot = static_cast<float>(double{slot} + double{amount});
      observer.SlotChanged(0.0f);
      return;
    }
  }
}

// The walk of RemoveByDemand, visiting the removal positions in order, as the
// set bits of wet come.
template <typename Observer>
void Drain(MoistureProfile& profile, float demand, SlotMasks& masks, Observer& observer) {
  if (!(demand > 0.0f)) return;
  for (std::uint64_t left = masks.wet; left != 0; left &= left - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(left));
    const auto s = static_cast<std::size_t>(kDrainOrder[i] - 1);
    float& slot = profile.slot[s];
    if (slot <= 0.0f) {
      masks.wet &= ~Bit(i);
      continue;
    }
    masks.notFull |= Bit(s);
    const double energy = double{kDrainEnergy[i]};
    const float need = static_cast<float>(double{slot} * energy);
    if (need < demand) {
      slot = 0.0f;
      masks.wet &= ~Bit(i);
      demand = static_cast<float>(double{demand} - double{need});
      observer.SlotChanged(demand);
    } else {
      slot = static_cast<float>(double{slot} - double{demand} / energy);
      observer.SlotChanged(0.0f);
      return;
    }
  }
}

}  // namespace smr::moisture::slot_walk
