/*
 * Turns the text of options into model constants, a list of sweep capacities and a thread count.
 * Numbers go through the caller's parser first and then through a range or model check; a refusal
 * starts with the option's name. After an error SetConstant has already stored a number that
 * parsed but failed the check, and SetWhcSweep keeps the values added so far, whereas SetThreads
 * writes only an accepted count.
 */
#include "cli/model_options.h"

namespace cli {
namespace {

// Gives a reference into `constants`, so that assigning to the result sets the member.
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
  // Stored before the check, because CheckConstants judges the whole set.
  ConstantIn(constants, which) = number;
  const auto bad = smr::CheckConstants(constants);
  if (bad) return Refuse(name, ": " + std::string(bad->reason));
  return std::nullopt;
}

Error SetWhcSweep(std::vector<float>& values, const smr::ModelConstants& others,
                  std::string_view name, const std::string& text,
                  bool (*parse)(std::string_view, double&)) {
  values.clear();
  const auto number = [&](std::string_view part, double& value) -> Error {
    if (!parse(part, value)) {
      return Refuse(name, std::string(": '").append(part).append("' is not a number"));
    }
    return std::nullopt;
  };
  const auto add = [&](double value) -> Error {
    // Tested before adding, so the 1000th value is taken and the 1001st refused; this also bounds
    // the loop over a tiny step.
    if (values.size() == kMaxSweepValues) {
      return Refuse(name, ": more than " + std::to_string(kMaxSweepValues) + " values");
    }
    smr::ModelConstants constants = others;
    // The check sees the value already rounded to float, the same one that is pushed.
    constants.wtc = static_cast<float>(value);
    if (const auto bad = smr::CheckConstants(constants)) {
      return Refuse(name, std::string(": ").append(bad->reason));
    }
    values.push_back(constants.wtc);
    return std::nullopt;
  };
  const std::string_view all = text;
  const std::size_t colon = all.find(':');
  if (colon != std::string_view::npos) {
    const std::size_t second = all.find(':', colon + 1);
    // Exactly two colons are needed: one is too few, a third too many.
    if (second == std::string_view::npos || all.find(':', second + 1) != std::string_view::npos) {
      return Refuse(name, ": '" + text + "' is not FROM:TO:STEP");
    }
    double from = 0.0, to = 0.0, step = 0.0;
    if (auto e = number(all.substr(0, colon), from)) return e;
    if (auto e = number(all.substr(colon + 1, second - colon - 1), to)) return e;
    if (auto e = number(all.substr(second + 1), step)) return e;
    // Negated rather than written as step <= 0, so that a NaN is refused as well.
    if (!(step > 0.0)) return Refuse(name, ": the step of '" + text + "' is not above 0");
    if (from > to) return Refuse(name, ": '" + text + "' runs from above its end");
    // Makes up for rounding in the product: 3 * 0.1 in double is slightly above 0.3, so 0.3 as the
    // end would otherwise be missed.
    const double slack = step / 1e6;
    // Counted, not accumulated, so that no rounding error builds up.
    for (std::size_t k = 0;; ++k) {
      const double value = from + static_cast<double>(k) * step;
      if (value > to + slack) break;
      if (auto e = add(value)) return e;
    }
    return std::nullopt;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = all.find(',', start);
    // After a trailing comma `start` equals the length and the part is empty; it still goes to the
    // parser as a value.
    const std::string_view part =
        all.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    double value = 0.0;
    if (auto e = number(part, value)) return e;
    if (auto e = add(value)) return e;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return std::nullopt;
}

Error SetThreads(int& threads, std::string_view name, const std::string& value,
                 bool (*parse)(std::string_view, std::int64_t&)) {
  std::int64_t count = 0;
  // The range is checked in 64 bits, before the cast to int could change the number.
  if (!parse(value, count) || count < 1 || count > kMaxThreads) {
    return Refuse(
        name, ": '" + value + "' is not a whole number from 1 to " + std::to_string(kMaxThreads));
  }
  threads = static_cast<int>(count);
  return std::nullopt;
}

}  // namespace cli
