#include "io/run_output.h"

namespace smr::io {

RunOutput* FinishAll(std::span<RunOutput* const> outputs) {
  for (RunOutput* output : outputs) {
    if (!output->Finish()) return output;
  }
  return nullptr;
}

RunOutput* CommitAll(std::span<RunOutput* const> outputs) {
  for (RunOutput* output : outputs) {
    if (!output->CheckCommittable()) return output;
  }
  for (const bool inPlace : {true, false}) {
    for (RunOutput* output : outputs) {
      if (output->writesInPlace() == inPlace && !output->Commit()) return output;
    }
  }
  return nullptr;
}

}  // namespace smr::io
