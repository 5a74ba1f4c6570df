// The options that every program of the model takes alike: its constants
// and the number of threads. Each reads its number with the program's own
// strict parser, given as `parse`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/option_table.h"
#include "smr/model.h"

namespace cli {

inline constexpr int kMaxThreads = 1024;

// Sets `which` of `constants` from `value`. Each constant is checked as it
// is given, so that the first bad one on the command line is the one named;
// the defaults pass the check, so only the one just set can fail.
Error SetConstant(smr::ModelConstants& constants, smr::Constant which, std::string_view name,
                  const std::string& value, bool (*parse)(std::string_view, float&));

// A whole number of threads from 1 to kMaxThreads.
Error SetThreads(int& threads, std::string_view name, const std::string& value,
                 bool (*parse)(std::string_view, std::int64_t&));

}  // namespace cli
