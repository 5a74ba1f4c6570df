/*
 * GoogleTest cases for the moisture profile: its capacity, filling, draining, MCS state and
 * carried masks. Most of them start from an empty or full profile with 3.125 mm slots, run one
 * operation, and compare the slots and the reports noted by a Recorder with values worked out by
 * hand or from the layout rule. The last test plays one random mix of operations on two copies of
 * a profile, one with masks carried along and one without, and after each step requires identical
 * bits and masks whose clear bits hold true.
 */
#include "moisture/profile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace smr::moisture {
namespace {

// 200 / 64 = 3.125 is exact in binary, so slots filled or topped up by the amounts used below can
// be compared with EXPECT_EQ.
constexpr float kCapacity = 3.125f;  // WTC 200 mm

MoistureProfile Empty() {
  MoistureProfile profile;
  SetSlotCapacity(profile, 200.0f);
  EmptyProfile(profile);
  return profile;
}

MoistureProfile Full() {
  MoistureProfile profile = Empty();
  profile.slot.fill(kCapacity);
  return profile;
}

float& Slot(MoistureProfile& profile, int s) {
  return profile.slot[static_cast<std::size_t>(s - 1)];
}

// Records the amount left and which slot changed at every call.
class Recorder final : public SlotObserver {
 public:
  // Copies the slots as the baseline for the first report, so build the recorder after the profile
  // is set up and before the operation under test.
  explicit Recorder(const MoistureProfile& profile) : profile_(profile), seen_(profile.slot) {}

  void SlotChanged(float left) override {
    lefts.push_back(left);
    // The report carries no slot number, so the changed slot is found by comparing with the copy
    // taken at the previous report; refreshing that copy afterwards keeps a change from being
    // listed twice.
    for (std::size_t i = 0; i < seen_.size(); ++i) {
      if (profile_.slot[i] != seen_[i]) slots.push_back(static_cast<int>(i + 1));
    }
    seen_ = profile_.slot;
  }

  std::vector<float> lefts;
  std::vector<int> slots;

 private:
  const MoistureProfile& profile_;
  std::array<float, kSlotCount> seen_;
};

TEST(SetSlotCapacity, DividesCapacityIntoSixtyFourSlots) {
  MoistureProfile profile;
  SetSlotCapacity(profile, 200.0f);
  EXPECT_EQ(profile.slotCapacity, 3.125f);
  SetSlotCapacity(profile, 100.0f);
  EXPECT_EQ(profile.slotCapacity, 1.5625f);
}

TEST(AddWater, FillsSlotsInOrderAndTellsWhatIsLeft) {
  MoistureProfile profile = Empty();
  Recorder recorder(profile);
  AddWater(profile, 10.0f, &recorder);
  EXPECT_EQ(recorder.slots, (std::vector<int>{1, 2, 3, 4}));
  // Three slots take 3.125 mm each, the remaining 10 - 9.375 = 0.625 goes into slot 4, and the
  // walk then reports 0.0.
  EXPECT_EQ(recorder.lefts, (std::vector<float>{6.875f, 3.75f, 0.625f, 0.0f}));
  EXPECT_EQ(Slot(profile, 4), 0.625f);
  EXPECT_EQ(TotalWater(profile), 10.0f);
}

TEST(AddWater, StartsAtFirstSlotBelowCapacity) {
  MoistureProfile profile = Empty();
  Slot(profile, 1) = kCapacity;
  Slot(profile, 2) = 1.0f;
  Slot(profile, 3) = kCapacity;
  Recorder recorder(profile);
  AddWater(profile, 3.0f, &recorder);
  // Slot 2 has room for 3.125 - 1.0 = 2.125 mm, which leaves 0.875 for slot 4; the full slots 1
  // and 3 are passed without a report.
  EXPECT_EQ(recorder.slots, (std::vector<int>{2, 4}));
  EXPECT_EQ(Slot(profile, 2), kCapacity);
  EXPECT_EQ(Slot(profile, 4), 0.875f);
}

TEST(AddWater, NothingHappensWithoutRoomOrWater) {
  struct Case {
    const char* label;
    MoistureProfile profile;
    float amount;
  };
  const Case kCases[] = {
      {"full profile loses the water", Full(), 5.0f},
      {"zero amount", Empty(), 0.0f},
      {"negative amount", Empty(), -1.0f},
  };
  for (const Case& c : kCases) {
    MoistureProfile profile = c.profile;
    Recorder recorder(profile);
    AddWater(profile, c.amount, &recorder);
    EXPECT_EQ(profile.slot, c.profile.slot) << c.label;
    EXPECT_TRUE(recorder.lefts.empty()) << c.label;
  }
}

TEST(AddWater, WaterBeyondSlotSixtyFourIsLost) {
  MoistureProfile profile = Empty();
  AddWater(profile, 250.0f);
  EXPECT_EQ(TotalWater(profile), 200.0f);
}

TEST(RemoveByDemand, DrainsAlongDiagonalsByAscendingRow) {
  std::vector<int> expected;
  for (int diagonal = 0; diagonal <= 14; ++diagonal)
    for (int row = 1; row <= 8; ++row) {
      const int column = 8 - diagonal + row - 1;
      if (column >= 1 && column <= 8) expected.push_back((row - 1) * 8 + column);
    }
  MoistureProfile profile = Full();
  Recorder recorder(profile);
  // More than a full profile can cost, which is below 64 x 3.125 x 5.00 = 1000 mm, so every slot
  // is emptied and reported once.
  RemoveByDemand(profile, 10000.0f, &recorder);
  EXPECT_EQ(recorder.slots, expected);
  EXPECT_EQ(TotalWater(profile), 0.0f);
}

// A slot alone in the profile: the demand that takes 1 mm from it is its
// position's energy.
TEST(RemoveByDemand, CostsTheEnergyOfThePosition) {
  struct Case {
    int slot;
    float energy;
  };
  const Case kCases[] = {
      {8, 1.00f},  {6, 1.00f},  {15, 1.02f}, {24, 1.03f}, {19, 1.74f}, {9, 2.07f},
      {17, 2.68f}, {25, 3.58f}, {33, 4.98f}, {42, 5.00f}, {57, 5.00f},
  };
  for (const Case& c : kCases) {
    MoistureProfile profile = Empty();
    Slot(profile, c.slot) = kCapacity;
    // Dry slots cost no demand, so all of it reaches the one wet slot, and energy / energy takes
    // exactly 1 mm: 3.125 - 1 = 2.125.
    RemoveByDemand(profile, c.energy);
    EXPECT_EQ(Slot(profile, c.slot), 2.125f) << "slot " << c.slot;
  }
}

TEST(RemoveByDemand, EmptiesSlotsExactly) {
  struct Case {
    const char* label;
    float demand;
    float slot8;
    float slot7;
  };
  const Case kCases[] = {
      {"1 mm from slot 8", 1.0f, 2.125f, kCapacity},
      {"need equals demand: partial branch leaves 0.0", 3.125f, 0.0f, kCapacity},
      {"the rest goes on to slot 7", 4.125f, 0.0f, 2.125f},
  };
  for (const Case& c : kCases) {
    MoistureProfile profile = Full();
    RemoveByDemand(profile, c.demand);
    EXPECT_EQ(Slot(profile, 8), c.slot8) << c.label;
    EXPECT_EQ(Slot(profile, 7), c.slot7) << c.label;
    EXPECT_EQ(Slot(profile, 16), kCapacity) << c.label;
  }
}

TEST(RemoveByDemand, NothingHappensWithoutDemandOrWater) {
  struct Case {
    const char* label;
    MoistureProfile profile;
    float demand;
  };
  const Case kCases[] = {
      {"zero demand", Full(), 0.0f},
      {"negative demand", Full(), -2.0f},
      {"empty profile", Empty(), 5.0f},
  };
  for (const Case& c : kCases) {
    MoistureProfile profile = c.profile;
    Recorder recorder(profile);
    RemoveByDemand(profile, c.demand, &recorder);
    EXPECT_EQ(profile.slot, c.profile.slot) << c.label;
    EXPECT_TRUE(recorder.lefts.empty()) << c.label;
  }
}

// The quotient is taken in double: the slot ends a hair below zero and
// stays there.
TEST(RemoveByDemand, KeepsRoundingBelowZero) {
  MoistureProfile profile = Empty();
  Slot(profile, 19) = 1.7221774f;  // position 31, energy 1.74
  // The same product and rounding as in Drain, so need equals demand and the slot goes through the
  // partial branch, which subtracts demand / energy, instead of being set to 0.0.
  const auto need = static_cast<float>(double{1.7221774f} * double{1.74f});
  RemoveByDemand(profile, need);
  EXPECT_LT(Slot(profile, 19), 0.0f);
  EXPECT_GT(Slot(profile, 19), -1e-7f);
}

TEST(EvaluateMcsState, DecidedByThreeSlotsAlone) {
  struct Case {
    const char* label;
    std::initializer_list<std::pair<int, float>> slots;
    smr::McsState expected;
  };
  // The values close to zero test the limit: 1e-6 mm still counts as moist, while -2.2e-8 counts
  // as dry.
  const Case kCases[] = {
      {"empty", {}, smr::McsState::CompletelyDry},
      {"only row 1 holds water",
       {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}, {5, 1.0f}, {6, 1.0f}, {7, 1.0f}, {8, 1.0f}},
       smr::McsState::CompletelyDry},
      {"everything but the three",
       {{10, 1.0f}, {18, 1.0f}, {26, 1.0f}, {64, 1.0f}},
       smr::McsState::CompletelyDry},
      {"slot 9 alone", {{9, 0.001f}}, smr::McsState::PartlyDry},
      {"slot 25 alone", {{25, 3.0f}}, smr::McsState::PartlyDry},
      {"9 and 17", {{9, 1.0f}, {17, 1.0f}}, smr::McsState::PartlyDry},
      {"all three", {{9, 1e-6f}, {17, 1.0f}, {25, 1.0f}}, smr::McsState::CompletelyMoist},
      {"a hair below zero is dry",
       {{9, -2.2e-8f}, {17, 1.0f}, {25, 1.0f}},
       smr::McsState::PartlyDry},
  };
  for (const Case& c : kCases) {
    MoistureProfile profile = Empty();
    for (const auto& [s, mm] : c.slots) Slot(profile, s) = mm;
    EXPECT_EQ(EvaluateMcsState(profile), c.expected) << c.label;
  }
}

TEST(EvaluateMcsState, SlotEmptiedByDemandIsDry) {
  MoistureProfile profile = Empty();
  Slot(profile, 9) = kCapacity;
  Slot(profile, 17) = kCapacity;
  Slot(profile, 25) = kCapacity;
  RemoveByDemand(profile, 8.0f);  // slot 9 needs 3.125 x 2.07; the rest comes from slot 17
  EXPECT_EQ(Slot(profile, 9), 0.0f);
  // Slot 9 uses about 6.47 of the 8 mm; the other 1.53 at 2.68 per mm take about 0.57 mm from slot
  // 17, which keeps about 2.55.
  EXPECT_GT(Slot(profile, 17), 0.0f);
  EXPECT_LT(Slot(profile, 17), kCapacity);
  EXPECT_EQ(EvaluateMcsState(profile), smr::McsState::PartlyDry);
}

// Slot numbers in removal order by the layout rule: diagonal (8 - column) +
// (row - 1) first, then ascending row.
std::vector<int> RemovalOrder() {
  std::vector<int> order;
  for (int diagonal = 0; diagonal <= 14; ++diagonal)
    for (int row = 1; row <= 8; ++row) {
      const int column = 8 - (diagonal - (row - 1));
      if (column >= 1 && column <= 8) order.push_back((row - 1) * 8 + column);
    }
  return order;
}

// Every bit the masks have cleared must still hold: full slots, dry positions.
std::string BrokenPromise(const MoistureProfile& profile, const SlotMasks& masks) {
  // The two masks are indexed differently: notFull by slot, wet by removal position. Bit 2 of
  // notFull speaks of slot 3, but bit 2 of wet speaks of slot 16.
  const std::vector<int> order = RemovalOrder();
  for (std::size_t i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    // Written as a negated >= so that a NaN slot also counts as a broken promise.
    if ((masks.notFull & bit) == 0 && !(profile.slot[i] >= profile.slotCapacity))
      return "slot " + std::to_string(i + 1) + " marked full";
    const float atPosition = profile.slot[static_cast<std::size_t>(order[i] - 1)];
    if ((masks.wet & bit) == 0 && !(atPosition <= 0.0f))
      return "position " + std::to_string(i) + " marked dry";
  }
  return "";
}

// Notes the bit pattern of every amount the operations report.
class Lefts final : public SlotObserver {
 public:
  // As integers, 0.0 and -0.0 differ and NaNs with the same bits match, which a float comparison
  // would not give.
  void SlotChanged(float left) override { seen.push_back(std::bit_cast<std::uint32_t>(left)); }
  std::vector<std::uint32_t> seen;
};

// Masks carried through a long mix of operations must give bit for bit the
// slots and reports of operations that start afresh each time.
TEST(SlotMasks, CarriedMasksChangeNoResult) {
  std::mt19937 rng(5u);
  const auto uniform = [&rng](float hi) {
    return std::uniform_real_distribution<float>(0.0f, hi)(rng);
  };
  const float kCapacities[] = {3.125f, 1.5625f, 0.7f, 6.25f};
  for (int trial = 0; trial < 120; ++trial) {
    MoistureProfile carried;
    SetSlotCapacity(carried, 64.0f * kCapacities[trial % 4]);
    const float capacity = carried.slotCapacity;
    // Empty, full, a hair below zero as rounding leaves it, a hair above full.
    const float kStarts[] = {0.0f, capacity, -2.2e-8f, std::nextafter(capacity, 2.0f * capacity)};
    for (float& slot : carried.slot) {
      const int pick = std::uniform_int_distribution<int>(0, 5)(rng);
      slot = pick < 4 ? kStarts[pick] : uniform(capacity);
    }
    // Copied before the first step, so both profiles start from the same bits; masks then lives
    // through all 150 steps of the trial.
    MoistureProfile fresh = carried;
    SlotMasks masks;
    for (int step = 0; step < 150; ++step) {
      const bool add = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
      // From nothing at all, through part of a slot and a few slots, up to amounts that can exceed
      // what all 64 slots hold.
      const float kScales[] = {0.0f, 0.5f * capacity, 4.0f * capacity, 80.0f * capacity};
      float amount = uniform(kScales[std::uniform_int_distribution<int>(0, 3)(rng)]);
      // Every 37th step, from step 0, turns the amount negative, which both walks must ignore.
      if (step % 37 == 0) amount = -amount;
      Lefts carriedLefts, freshLefts;
      if (add) {
        AddWater(carried, amount, masks, &carriedLefts);
        // Without the masks argument a new SlotMasks is made inside the call, so this side looks
        // at every slot on its way.
        AddWater(fresh, amount, &freshLefts);
      } else {
        RemoveByDemand(carried, amount, masks, &carriedLefts);
        RemoveByDemand(fresh, amount, &freshLefts);
      }
      const std::string where = "trial " + std::to_string(trial) + ", step " +
                                std::to_string(step) + (add ? ", add " : ", remove ") +
                                std::to_string(amount);
      ASSERT_EQ(carriedLefts.seen, freshLefts.seen) << where;
      for (std::size_t i = 0; i < 64; ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(carried.slot[i]),
                  std::bit_cast<std::uint32_t>(fresh.slot[i]))
            << where << ", slot " << i + 1;
      // Equal results alone would not show that the masks are right: a bit wrongly cleared here
      // might change a result only some steps later.
      ASSERT_EQ(BrokenPromise(carried, masks), "") << where;
    }
  }
}

}  // namespace
}  // namespace smr::moisture
