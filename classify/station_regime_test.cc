#include "classify/station_regime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace smr::classify {
namespace {

// A history of `years` rows in which `condition` held in the first `held` rows.
ConditionHistory HistoryWith(std::int32_t years, std::size_t condition, std::int32_t held) {
  ConditionHistory history;
  for (std::int32_t y = 1; y <= years; ++y) {
    DiagnosticConditions row;
    row.year = static_cast<std::int16_t>(50 + y);
    row.condition[condition - 1] = y <= held;
    history.rows.push_back(row);
  }
  return history;
}

TEST(CountConditionFrequencies, PercentAndThresholds) {
  struct Case {
    std::int32_t years;
    std::size_t condition;
    std::int32_t held;
    float frequency;
    bool frequent;
  };
  const Case kCases[] = {
      {2, 1, 1, 50.0f, true},                                   // exactly half counts
      {2, 3, 1, 50.0f, false},                                  // seasonal runs need 60 %
      {2, 4, 1, 50.0f, false},         {5, 4, 3, 60.0f, true},  // exactly 60 % counts
      {5, 3, 2, 40.0f, false},         {8, 9, 1, 12.5f, false},
      {3, 2, 1, 100.0f / 3.0f, false}, {3, 14, 2, 2.0f / 3.0f * 100.0f, true},
      {30, 8, 15, 50.0f, true},        {30, 7, 14, 14.0f / 30.0f * 100.0f, false},
      {4, 12, 4, 100.0f, true},        {4, 12, 0, 0.0f, false},
  };
  for (const Case& c : kCases) {
    ConditionFrequencies frequencies;
    FrequentConditions frequent;
    frequencies.fill(-1.0f);  // both outputs must be cleared first
    frequent.fill(true);
    CountConditionFrequencies(c.years, HistoryWith(c.years, c.condition, c.held), frequencies,
                              frequent);
    const std::string label = std::to_string(c.held) + " of " + std::to_string(c.years) +
                              " years, condition " + std::to_string(c.condition);
    for (std::size_t k = 1; k <= kConditionCount; ++k) {
      if (k == c.condition) {
        EXPECT_FLOAT_EQ(frequencies[k - 1], c.frequency) << label;
        EXPECT_EQ(frequent[k - 1], c.frequent) << label;
      } else {
        EXPECT_EQ(frequencies[k - 1], 0.0f) << label << ", other condition " << k;
        EXPECT_FALSE(frequent[k - 1]) << label << ", other condition " << k;
      }
    }
  }
}

TEST(CountConditionFrequencies, CountsOnlyTheFirstNRows) {
  ConditionHistory history = HistoryWith(4, 6, 0);
  history.rows[3].condition[5] = true;  // a fourth year beyond N = 3
  history.rows[0].condition[5] = true;
  ConditionFrequencies frequencies;
  FrequentConditions frequent;
  CountConditionFrequencies(3, history, frequencies, frequent);
  EXPECT_FLOAT_EQ(frequencies[5], 100.0f / 3.0f);
  EXPECT_FALSE(frequent[5]);
}

FrequentConditions Frequent(std::initializer_list<int> conditions) {
  FrequentConditions frequent{};
  for (const int c : conditions) frequent[static_cast<std::size_t>(c - 1)] = true;
  return frequent;
}

TEST(ChooseStationRegime, RulesOverTheFlags) {
  struct Case {
    std::initializer_list<int> frequent;
    smr::MoistureRegime expected;
  };
  using smr::MoistureRegime;
  const Case kCases[] = {
      {{}, MoistureRegime::Udic},  // nothing frequent: udic
      {{7}, MoistureRegime::Perudic},
      {{7, 1, 13, 5, 6, 14, 3, 4, 11, 12}, MoistureRegime::Perudic},  // 7 decides alone
      {{5}, MoistureRegime::Undefined},            // ustic needs 14, udic needs not 5
      {{1, 13, 5}, MoistureRegime::Aridic},        // 5 rules out udic, ustic needs 14
      {{1, 13, 5, 6, 14}, MoistureRegime::Ustic},  // aridic and ustic: ustic is later
      {{1, 13}, MoistureRegime::Udic},             // aridic and udic: udic is later
      {{1, 13, 5, 14, 11, 12, 3, 4},
       MoistureRegime::Aridic},  // aridic blocks xeric, nothing later holds
      {{3, 4, 11, 12, 5, 14}, MoistureRegime::Xeric},
      {{3, 4, 11, 12}, MoistureRegime::Xeric},            // xeric flags exclude udic (11, 12 and 3)
      {{3, 4, 11, 12, 1, 2, 13}, MoistureRegime::Xeric},  // 2 keeps it from being aridic
      {{5, 2, 14}, MoistureRegime::Ustic},                // ustic: not 11 and 12, with 5 and 2
      {{5, 6}, MoistureRegime::Undefined},                // as ustic, but not 14
      {{11, 12, 5, 14}, MoistureRegime::Ustic},           // ustic: 11, 12 and 5 without 1
      {{11, 12, 5, 14, 1}, MoistureRegime::Undefined},    // 1 without 2: no ustic rule
      {{11, 12, 5, 14, 1, 2}, MoistureRegime::Ustic},     // ustic: 11, 12 and 5 with 1 and 2
      {{11, 12, 5, 14, 3}, MoistureRegime::Ustic},        // 3 alone is not the xeric pair
      {{11, 12, 3}, MoistureRegime::Undefined},           // udic excluded by 11, 12 and 3
      {{11, 12, 4}, MoistureRegime::Udic},
      {{8, 9, 10}, MoistureRegime::Udic},  // take no part in the choice
      {{5, 6, 14, 8, 9, 10}, MoistureRegime::Ustic},
  };
  for (const Case& c : kCases) {
    std::string label;
    for (const int f : c.frequent) label += std::to_string(f) + " ";
    EXPECT_EQ(ChooseStationRegime(Frequent(c.frequent)), c.expected) << "frequent: " << label;
  }
}

}  // namespace
}  // namespace smr::classify
