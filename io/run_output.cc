/*
 * Takes a run's outputs through their last steps, in the caller's order within each pass, and
 * stops at the first failure, returning that output so its error can be read.
 */
#include "io/run_output.h"

#include "io/temporaries.h"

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
  // The checks above ran for all outputs before this first irreversible step.
  for (RunOutput* output : outputs) {
    if (output->commitsToStream() && !output->Commit()) return output;
  }
  // A signal now would leave some outputs new and some old: it waits.
  const CleanupSignalsDeferred deferred;
  for (const bool inPlace : {true, false}) {
    for (RunOutput* output : outputs) {
      if (output->commitsToStream() || output->writesInPlace() != inPlace) continue;
      if (!output->Commit()) return output;
    }
  }
  return nullptr;
}

}  // namespace smr::io
