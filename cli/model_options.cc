#include "cli/model_options.h"

namespace cli {
namespace {

float& ConstantIn(smr::ModelConstants& constants, smr::Constant which) {
  switch (which) {
    case smr::Constant::Wtc:
      return constants.wtc;
    case smr::Constant::Fc:
      return constants.fc;
    case smr::Constant::Fcd:
      return constants.fcd;
  }
  return constants.wtc;
}

}  // namespace

Error SetConstant(smr::ModelConstants& constants, smr::Constant which, std::string_view name,
                  const std::string& value, bool (*parse)(std::string_view, float&)) {
  float number = 0.0f;
  if (!parse(value, number)) return Refuse(name, ": '" + value + "' is not a number");
  ConstantIn(constants, which) = number;
  const auto bad = smr::CheckConstants(constants);
  if (bad) return Refuse(name, ": " + std::string(bad->reason));
  return std::nullopt;
}

Error SetThreads(int& threads, std::string_view name, const std::string& value,
                 bool (*parse)(std::string_view, std::int64_t&)) {
  std::int64_t count = 0;
  if (!parse(value, count) || count < 1 || count > kMaxThreads) {
    return Refuse(
        name, ": '" + value + "' is not a whole number from 1 to " + std::to_string(kMaxThreads));
  }
  threads = static_cast<int>(count);
  return std::nullopt;
}

}  // namespace cli
