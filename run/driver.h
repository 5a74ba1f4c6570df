// The classic interactive run: the banner, the dialogue on the console, the
// six units, the loop over station-years with the end of each station and
// its reports, the explanations question and the stop. Everything comes from
// the dialogue; the files are opened by name in the current directory.
#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace run {

struct RunSettings {
  float WTC = 200.0f;  // water holding capacity, mm
  float FC = 2.5f;     // soil minus air temperature, degrees C
  float FCD = 0.66f;   // damping of the seasonal amplitude
  std::string runDate = std::string(8, ' ');
  std::string inputFileName;
  std::string outputFileName;
  char calendarAnswer = ' ';     // calendars only for "Y"
  char explanationAnswer = ' ';  // explanations only for "Y"
};

// Runs the program with `in` as the keyboard and `out` as the screen.
// Returns the exit status: 0 after a normal end, 1 after a fatal error (one
// line on the console names the failure, the unit and the file).
int RunClassicProgram(std::istream& in, std::ostream& out);

}  // namespace run
