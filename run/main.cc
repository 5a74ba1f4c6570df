// smr: the classic interactive soil moisture regime simulation.
#include <iostream>

#include "run/driver.h"

int main() {
  std::ios::sync_with_stdio(false);
  return run::RunClassicProgram(std::cin, std::cout);
}
