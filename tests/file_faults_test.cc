// Every output of a run made unwritable in turn: the run must end with one
// fatal line naming the failure, the unit and the file, exit status 1, and
// leave what other files already hold intact.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/smr_process.h"

namespace {

using testing_support::ClimateRecord;
using testing_support::RunSmr;
using testing_support::TempDir;

std::string TwoStations() {
  const std::vector<float> p = {40, 35, 45, 55, 70, 80, 75, 65, 50, 45, 50, 45};
  const std::vector<float> t = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};
  return ClimateRecord("STATION A", 40, 30, 'N', p, t, 71) + "\r\n" +
         ClimateRecord("STATION A", 40, 30, 'N', p, t, 72) + "\r\n" +
         ClimateRecord("STATION B", 41, 0, 'S', p, t, 73) + "\r\n";
}

// The fatal report that ends the console output, without its line end; empty
// when the output does not end with one.
std::string FatalLine(const std::string& console) {
  const auto at = console.rfind("FATAL ERROR - ");
  if (at == std::string::npos || console.size() < at + 2) return {};
  const std::string line = console.substr(at, console.size() - at - 2);
  if (console.substr(console.size() - 2) != "\r\n" || line.find('\n') != std::string::npos)
    return {};
  return line;
}

TEST(FileFaults, AFullDeviceEndsTheRunAtTheFailingWrite) {
  struct Case {
    const char* file;
    const char* expected;  // the fatal line
  };
  const Case kCases[] = {
      {"LPT1", "FATAL ERROR - cannot write to unit 6, file 'LPT1'"},
      {"STORE.SCR", "FATAL ERROR - cannot write to unit 7, file 'STORE.SCR'"},
      {"DIRAM.SCR", "FATAL ERROR - cannot write to unit 9, file 'DIRAM.SCR'"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    dir.Write("in.dat", TwoStations());
    std::filesystem::create_symlink("/dev/full", dir.File(c.file));
    const auto result = RunSmr(dir, "12/22/26\nY\nin.dat\nout.dat\nY\nY\n");
    EXPECT_EQ(result.exitStatus, 1) << c.file;
    EXPECT_EQ(FatalLine(result.output).rfind(c.expected, 0), 0u) << c.file << "\n" << result.output;
    EXPECT_EQ(result.output.find("Stop - Program terminated."), std::string::npos) << c.file;
    EXPECT_EQ(dir.Read("in.dat"), TwoStations()) << c.file;
  }
}

TEST(FileFaults, FilesWrittenBeforeTheFailureKeepTheirRecords) {
  // The printer fails at the first report; the scratch file already holds
  // the station's two years.
  TempDir dir;
  dir.Write("in.dat", TwoStations());
  std::filesystem::create_symlink("/dev/full", dir.File("LPT1"));
  const auto result = RunSmr(dir, "12/22/26\nY\nin.dat\nout.dat\nN\nN\n");
  EXPECT_EQ(result.exitStatus, 1);
  const std::string store = dir.Read("STORE.SCR");
  EXPECT_EQ(store.size(), 2u * 139u);
  EXPECT_EQ(store.substr(0, 19), "  1STATION A       ");
}

TEST(FileFaults, FilesThatCannotBeCreated) {
  struct Case {
    const char* missing;  // a folder that does not exist, in place of a file
    const char* answers;
    const char* expected;
  };
  const Case kCases[] = {
      {nullptr, "12/22/26\nY\nin.dat\nnowhere/out.dat\nN\nN\n",
       "FATAL ERROR - cannot open unit 8, file 'nowhere/out.dat'"},
      {"LPT1", "12/22/26\nY\nin.dat\nout.dat\nN\nN\n",
       "FATAL ERROR - cannot open unit 6, file 'LPT1'"},
      {"STORE.SCR", "12/22/26\nY\nin.dat\nout.dat\nN\nN\n",
       "FATAL ERROR - cannot open unit 7, file 'STORE.SCR'"},
      {"DIRAM.SCR", "12/22/26\nY\nin.dat\nout.dat\nN\nN\n",
       "FATAL ERROR - cannot open unit 9, file 'DIRAM.SCR'"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    dir.Write("in.dat", TwoStations());
    // A fixed file name that is a dangling link into a missing folder.
    if (c.missing != nullptr) {
      std::filesystem::create_symlink("missing-folder/file", dir.File(c.missing));
    }
    const auto result = RunSmr(dir, c.answers);
    EXPECT_EQ(result.exitStatus, 1) << c.expected;
    EXPECT_EQ(FatalLine(result.output).rfind(c.expected, 0), 0u) << result.output;
  }
}

}  // namespace
