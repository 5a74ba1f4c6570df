// smr-grid: soil moisture and temperature regime maps from climate grids.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "grid/program.h"
#include "io/temporaries.h"

int main(int argc, char** argv) {
  // Ctrl-C, SIGTERM and SIGHUP remove the temporary files before the run
  // ends by the signal; so does an exception that ends the program.
  smr::io::RemoveTemporariesOnSignals();
  try {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const grid::GridEnvironment environment{std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0};
    return grid::RunGridProgram(arguments, environment);
  } catch (const std::bad_alloc&) {
    // The outputs' destructors have removed their temporary files by now.
    std::cerr << "smr-grid: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "smr-grid: " << e.what() << "\n";
  }
  return 1;
}
