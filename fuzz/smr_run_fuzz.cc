// Fuzz target: a whole run of the classic program with the input bytes as
// the climate file and a fixed dialogue (calendars and explanations on), in
// a private temporary folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run/driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path home = std::filesystem::current_path();
  std::string folder = (std::filesystem::temp_directory_path() / "smr-fuzz-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 0;
  std::filesystem::current_path(folder);
  {
    std::ofstream input("climate.dat", std::ios::binary);
    input.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::istringstream dialogue("01/01/99\nY\nclimate.dat\nout.dat\nY\nY\n");
  std::ostringstream console;
  const int status = run::RunClassicProgram(dialogue, console);
  std::filesystem::current_path(home);
  std::filesystem::remove_all(folder);
  // Any climate file ends normally: bad records are skipped, never fatal.
  if (status != 0) __builtin_trap();
  return 0;
}
