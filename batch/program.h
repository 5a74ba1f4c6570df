// The smr-batch run as a whole: the command line, the outputs, the pipeline
// and the exit status. main() only supplies the streams and the model.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/pipeline.h"
#include "cli/failure.h"
#include "smr/model.h"

namespace batch {

using StationModel = std::function<smr::StationResult(const std::vector<smr::StationYear>&,
                                                      const smr::ModelConstants&)>;

struct BatchEnvironment {
  std::ostream& out;  // --help and --version (the rows go to the file descriptor)
  std::ostream& err;  // messages, progress and the summary
  bool errIsTerminal = false;
  StationModel model;
  // Records typed at a terminal are told how to end, and get no progress line.
  bool inIsTerminal = false;
};

// Returns the exit status: 0 success, 1 a file that cannot be opened, read or
// written, an input without a single usable record, or no thread or memory
// to be had, 2 a usage error (an output that is the same file as an input
// or another output among them), a CSV header without its required columns
// or, with --strict, a bad record (cli::ExitStatus of the failure's kind).
int RunBatchProgram(const std::vector<std::string>& arguments, const BatchEnvironment& environment);

// What ends a run whose pipeline ended so, none for success: a file that
// cannot be opened, read or written and a report that cannot be printed
// are File failures, no thread or memory Resources, a CSV header without
// its required columns or, with --strict, a bad record RefusedInput (whose
// message says which outputs named in `delivered` got bytes already).
std::optional<cli::Failure> FailureOf(const PipelineResult& result, std::string_view delivered);

// The workers a run takes by default on `cores` cores: fewer than the cores
// from 4 on, so that the input's parse helpers (and, from 8 cores, the
// reader and the writer) have cores of their own.
int DefaultWorkers(int cores);

}  // namespace batch
