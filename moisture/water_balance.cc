/*
 * Runs the soil's water through the year: each month is a net half-month, a heavy rain of half the
 * precipitation, and a second net half-month. WarmUpProfile repeats such years without recording
 * until the stored water settles or ten passes are done, and leaves the MCS state in currentState,
 * from which SimulateYear can go on to write one year into the calendar. There the slot walks call
 * ChangeRecorder after each changed slot, and it turns the share of water or demand used into
 * calendar days.
 */
#include "moisture/water_balance.h"

#include <cmath>
#include <cstddef>

#include "moisture/slot_walk.h"

namespace smr::moisture {

namespace {

constexpr std::int32_t kHalfMonthDays = 15;
constexpr std::int32_t kMaxWarmUpPasses = 10;

std::size_t Index(std::int32_t month) { return static_cast<std::size_t>(month - 1); }

// Places each state change seen during one half-month in its calendar days.
class ChangeRecorder {
 public:
  ChangeRecorder(const MoistureProfile& profile, float total, smr::McsState& currentState,
                 MoistureCalendar& calendar)
      : profile_(profile),
        total_(total),
        currentState_(currentState),
        calendar_(calendar),
        previous_(currentState) {}

  void SlotChanged(float left) {
    const smr::McsState newState = EvaluateMcsState(profile_);
    if (newState == previous_) return;
    // The operation ends with this slot; the change is not recorded.
    if (left == 0.0f) return;
    const float consumed = total_ - left;
    // Days run in proportion to the water or demand used, rounded down: with a total of 30, a
    // change at left 20 falls after 10 * 15 / 30 = 5 days. Only the days since the last recorded
    // change are appended.
    const auto days = static_cast<std::int32_t>(double{consumed} * 15.0 / double{total_});
    AppendDays(calendar_, previous_, days - usedDays_);
    usedDays_ = days;
    previous_ = newState;
    currentState_ = newState;
  }

  std::int32_t usedDays() const { return usedDays_; }

 private:
  const MoistureProfile& profile_;
  const float total_;
  smr::McsState& currentState_;
  MoistureCalendar& calendar_;
  smr::McsState previous_;
  std::int32_t usedDays_ = 0;
};

}  // namespace

// With precipitation 100 and pet 30 this gives (50 - 30) / 2 = 10 mm for each half-month; the
// other half of the precipitation comes as the heavy rain.
float HalfMonthNet(float precipitation, float pet) {
  const float half = precipitation / 2.0f;  // stored in single precision first
  return (half - pet) / 2.0f;
}

namespace {

// The steps of a year, sharing one SlotMasks from step to step.

// One half-month without recording, for the warm-up.
void QuietHalfMonth(MoistureProfile& profile, const MonthlyValues& precipitation,
                    const MonthlyValues& pet, std::int32_t month, SlotMasks& masks) {
  const float net = HalfMonthNet(precipitation[Index(month)], pet[Index(month)]);
  slot_walk::Unobserved nobody;
  if (net > 0.0f) {
    slot_walk::Fill(profile, net, masks, nobody);
  } else {
    slot_walk::Drain(profile, 0.0f - net, masks, nobody);
  }
}

// The heavy rain of the month, P / 2 mm; what does not fit is lost.
void MidMonthRain(MoistureProfile& profile, const MonthlyValues& precipitation, std::int32_t month,
                  SlotMasks& masks) {
  slot_walk::Unobserved nobody;
  slot_walk::Fill(profile, precipitation[Index(month)] / 2.0f, masks, nobody);
}

}  // namespace

void RecordedHalfMonth(MoistureProfile& profile, const MonthlyValues& precipitation,
                       const MonthlyValues& pet, std::int32_t month, smr::McsState& currentState,
                       MoistureCalendar& calendar, SlotMasks& masks) {
  const float net = HalfMonthNet(precipitation[Index(month)], pet[Index(month)]);
  if (net == 0.0f) {
    AppendDays(calendar, currentState, kHalfMonthDays);
    return;
  }
  const float total = std::fabs(net);
  ChangeRecorder recorder(profile, total, currentState, calendar);
  if (net > 0.0f) {
    slot_walk::Fill(profile, total, masks, recorder);
  } else {
    slot_walk::Drain(profile, total, masks, recorder);
  }
  // currentState is read after the walk, so the remaining days go to the last recorded state, and
  // the half-month's entries add up to 15 days.
  AppendDays(calendar, currentState, kHalfMonthDays - recorder.usedDays());
}

std::int32_t WarmUpProfile(MoistureProfile& profile, const MonthlyValues& precipitation,
                           const MonthlyValues& pet, smr::McsState& currentState) {
  SlotMasks masks;
  float previousTotal = 0.0f;
  std::int32_t passes = 0;
  while (passes < kMaxWarmUpPasses) {
    ++passes;
    for (std::int32_t m = 1; m <= 12; ++m) {
      QuietHalfMonth(profile, precipitation, pet, m, masks);
      MidMonthRain(profile, precipitation, m, masks);
      QuietHalfMonth(profile, precipitation, pet, m, masks);
    }
    const float total = TotalWater(profile);
    // The first pass compares with 0.0 and has no tolerance, so it ends the loop only when the
    // total is 0.0. Later, 100.8 mm after a pass that ended at 100 stops it, since 0.8 is within
    // 1.0.
    const float tolerance = previousTotal / 100.0f;
    if (std::fabs(total - previousTotal) <= tolerance) break;
    previousTotal = total;
  }
  currentState = EvaluateMcsState(profile);
  return passes;
}

void SimulateYear(MoistureProfile& profile, const MonthlyValues& precipitation,
                  const MonthlyValues& pet, smr::McsState& currentState,
                  MoistureCalendar& calendar) {
  SlotMasks masks;
  for (std::int32_t m = 1; m <= 12; ++m) {
    RecordedHalfMonth(profile, precipitation, pet, m, currentState, calendar, masks);
    MidMonthRain(profile, precipitation, m, masks);
    currentState = EvaluateMcsState(profile);  // the heavy rain acts at once
    RecordedHalfMonth(profile, precipitation, pet, m, currentState, calendar, masks);
  }
}

}  // namespace smr::moisture
