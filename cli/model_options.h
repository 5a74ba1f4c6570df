// The options that every program of the model takes alike: its constants
// and the number of threads. Each reads its number with the program's own
// strict parser, given as `parse`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"
#include "smr/model.h"

namespace cli {

inline constexpr int kMaxThreads = 1024;

// Sets `which` of `constants` from `value`. Each constant is checked as it
// is given, so that the first bad one on the command line is the one named;
// the defaults pass the check, so only the one just set can fail.
Error SetConstant(smr::ModelConstants& constants, smr::Constant which, std::string_view name,
                  const std::string& value, bool (*parse)(std::string_view, float&));

inline constexpr std::size_t kMaxSweepValues = 1000;

// The water holding capacities of a sweep: a comma-separated list
// ("50,100,150") or FROM:TO:STEP, where FROM + k * STEP is computed in double
// for k = 0, 1, ... and rounded to float, TO included when reached within
// STEP / 10^6. Every value must pass the model's constants check; STEP at or
// below 0, FROM above TO, or more than kMaxSweepValues values are refused.
Error SetWhcSweep(std::vector<float>& values, const smr::ModelConstants& others,
                  std::string_view name, const std::string& text,
                  bool (*parse)(std::string_view, double&));

// A whole number of threads from 1 to kMaxThreads.
Error SetThreads(int& threads, std::string_view name, const std::string& value,
                 bool (*parse)(std::string_view, std::int64_t&));

}  // namespace cli
