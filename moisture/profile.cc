/*
 * Thin entry points over the slot walks. The overloads without masks make a fresh SlotMasks, which
 * takes no slot for full or dry, and pass it to the overloads with masks; those wrap the observer
 * and run Fill or Drain on the profile. The other functions set the capacity, clear the slots or
 * sum them.
 */
#include "moisture/profile.h"

#include "moisture/slot_walk.h"

namespace smr::moisture {

namespace {

// Passes the reports on to an observer that may be absent.
class MaybeObserved {
 public:
  explicit MaybeObserved(SlotObserver* observer) : observer_(observer) {}
  void SlotChanged(float left) {
    // The walks report through a reference without testing it, so an absent observer has to be
    // caught here.
    if (observer_ != nullptr) observer_->SlotChanged(left);
  }

 private:
  SlotObserver* observer_;
};

}  // namespace

void SetSlotCapacity(MoistureProfile& profile, float wtc) { profile.slotCapacity = wtc / 64.0f; }

void EmptyProfile(MoistureProfile& profile) { profile.slot.fill(0.0f); }

void AddWater(MoistureProfile& profile, float amount, SlotObserver* observer) {
  SlotMasks masks;
  AddWater(profile, amount, masks, observer);
}

void RemoveByDemand(MoistureProfile& profile, float demand, SlotObserver* observer) {
  SlotMasks masks;
  RemoveByDemand(profile, demand, masks, observer);
}

void AddWater(MoistureProfile& profile, float amount, SlotMasks& masks, SlotObserver* observer) {
  MaybeObserved observed(observer);
  slot_walk::Fill(profile, amount, masks, observed);
}

void RemoveByDemand(MoistureProfile& profile, float demand, SlotMasks& masks,
                    SlotObserver* observer) {
  MaybeObserved observed(observer);
  slot_walk::Drain(profile, demand, masks, observed);
}

float TotalWater(const MoistureProfile& profile) {
  float total = 0.0f;
  for (const float slot : profile.slot) total += slot;
  return total;
}

}  // namespace smr::moisture
