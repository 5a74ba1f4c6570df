// smr-batch: the model for scripts and large data sets, without a dialogue.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "batch/program.h"
#include "io/temporaries.h"
#include "smr/model.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output shows as EPIPE, so that the run ends
  // through its own cleanup; so do Ctrl-C, SIGTERM and SIGHUP.
  smr::io::RemoveTemporariesOnSignals();
  try {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const batch::BatchEnvironment environment{std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0,
                                              smr::SimulateStation, ::isatty(STDIN_FILENO) != 0};
    return batch::RunBatchProgram(arguments, environment);
  } catch (const std::bad_alloc&) {
    // The outputs' destructors have removed their temporary files by now.
    std::cerr << "smr-batch: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "smr-batch: " << e.what() << "\n";
  }
  return 1;
}
