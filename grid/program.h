// The smr-grid run as a whole: the command line, the inputs and their
// checks, the windows simulated on all threads, the outputs and the exit
// status. main() only supplies the streams.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace grid {

struct GridEnvironment {
  std::ostream& out;  // --help and --version
  std::ostream& err;  // messages, progress and the summary line
  bool errIsTerminal = false;
};

// Returns the exit status: 0 success, 1 a file that cannot be read or
// written or no cell simulated, 2 a usage error, a wrong band count, grids
// that differ or an output that is an input.
int RunGridProgram(const std::vector<std::string>& arguments, const GridEnvironment& environment);

}  // namespace grid
