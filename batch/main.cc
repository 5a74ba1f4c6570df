// smr-batch: the model for scripts and large data sets, without a dialogue.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "batch/program.h"
#include "smr/model.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output is a write error like any other, so
  // that the run ends through its own cleanup instead of the signal.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const batch::BatchEnvironment environment{std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0,
                                            smr::SimulateStation};
  return batch::RunBatchProgram(arguments, environment);
}
