// Writes the picture of the example station, for the documentation:
// smr_plots_example FILE.svg
#include <cstdio>
#include <fstream>

#include "plots/svg_calendar.h"
#include "plots/test_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: smr_plots_example FILE.svg\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << plots::StationSvg(plots::ExampleStation("RIVERSIDE", 12, 1961));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
