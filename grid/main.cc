// smr-grid: soil moisture and temperature regime maps from climate grids.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "grid/program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const grid::GridEnvironment environment{std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0};
  return grid::RunGridProgram(arguments, environment);
}
