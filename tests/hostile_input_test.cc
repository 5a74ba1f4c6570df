// Input files no climate station writes: binary bytes, huge lines, values at
// the limits of their fields. Every run ends cleanly, with bad records
// reported and skipped; only a value no scratch field can carry is fatal.
#include <gtest/gtest.h>

#include <string>

#include "tests/smr_process.h"

namespace {

using testing_support::ClimateRecord;
using testing_support::RunSmr;
using testing_support::TempDir;

const std::vector<float> kP = {40, 35, 45, 55, 70, 80, 75, 65, 50, 45, 50, 45};
const std::vector<float> kT = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};

std::string Good(const std::string& name = "STATION A", int year = 71) {
  return ClimateRecord(name, 40, 30, 'N', kP, kT, year);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Outcome {
  int exitStatus;
  std::string console;
  std::string store;
};

Outcome RunOn(const std::string& input,
              const std::string& answers = "12/22/26\nY\nin.dat\nout.dat\nY\nY\n") {
  TempDir dir;
  dir.Write("in.dat", input);
  const auto result = RunSmr(dir, answers);
  return {result.exitStatus, result.output, dir.Read("STORE.SCR")};
}

TEST(HostileInput, UnreadableLinesAreBadRecords) {
  struct Case {
    std::string input;
    std::size_t badRecords;
    std::size_t yearsRead;
    const char* what;
  };
  std::string binary;
  for (int b = 0; b < 256; ++b) binary += static_cast<char>(b == '\n' ? 'x' : b);
  std::string withNul = Good();
  withNul[45] = '\0';
  const std::string huge = Good() + std::string(1 << 20, '7');  // columns beyond 163 are ignored
  const Case kCases[] = {
      {"", 0, 0, "empty file"},
      {binary + "\n" + std::string(1 << 20, '\x01') + "\n", 2, 0, "binary bytes, a megabyte line"},
      {withNul + "\n" + Good() + "\n", 1, 1, "a NUL byte in a number"},
      {huge + "\n", 0, 1, "a megabyte after a good record"},
      {"x\ny\nz", 3, 0, "only bad records, no final line end"},
      {Good() + "\r\n" + Good("STATION A", 72) + "\n" + Good("STATION A", 73), 0, 3,
       "CR LF and LF mixed, no final line end"},
  };
  for (const Case& c : kCases) {
    const Outcome run = RunOn(c.input);
    EXPECT_EQ(run.exitStatus, 0) << c.what;
    EXPECT_EQ(Count(run.console, "ERROR IN INPUT"), c.badRecords) << c.what;
    EXPECT_EQ(Count(run.console, " >"), c.yearsRead) << c.what;
    EXPECT_NE(run.console.find("Stop - Program terminated."), std::string::npos) << c.what;
  }
}

TEST(HostileInput, ValuesAtTheLimitsOfTheirFields) {
  struct Case {
    std::string line;
    bool usable;
    const char* what;
  };
  const auto with = [](std::size_t column, const std::string& text, char units = 'M') {
    std::string line = ClimateRecord("LIMITS", 40, 30, 'N', kP, kT, 71, units);
    line.replace(column, text.size(), text);
    return line;
  };
  const Case kCases[] = {
      {with(35, "99999"), true, "99999 in an F5.1 precipitation field is 9999.9 mm"},
      {with(35, "9999.9", ' ').substr(0, 163), true, "9999.9 inches"},
      {with(155, "-99"), true, "a negative year"},
      {with(20, "-9"), true, "a negative latitude in the north"},
      {with(95, "999.9"), false, "999.9 degrees C"},
      {with(95, "-999."), false, "-999.9 degrees C"},
      {with(95, "999.9", ' '), false, "999.9 degrees F"},
      {with(95, "-999.", ' '), false, "-999.9 degrees F"},
  };
  for (const Case& c : kCases) {
    const Outcome run = RunOn(c.line + "\r\n");
    EXPECT_EQ(run.exitStatus, 0) << c.what;
    EXPECT_EQ(Count(run.console, "ERROR IN INPUT"), c.usable ? 0u : 1u) << c.what;
    EXPECT_EQ(run.store.empty(), !c.usable) << c.what;
  }
}

TEST(HostileInput, LongAndManyStations) {
  std::string forty, many;
  for (int year = 1; year <= 40; ++year) forty += Good("LONG STATION", year) + "\n";
  for (int i = 0; i < 200; ++i) many += Good("ONE YEAR " + std::to_string(i), 71) + "\n";
  const Outcome long_ = RunOn(forty);
  EXPECT_EQ(long_.exitStatus, 0);
  EXPECT_EQ(Count(long_.console, "HAS MORE THAN 30 YEARS"), 1u);
  EXPECT_EQ(Count(long_.store, "\r\n"), 30u);
  const Outcome one = RunOn(many);
  EXPECT_EQ(one.exitStatus, 0);
  EXPECT_EQ(Count(one.console, " E  C>"), 200u);
  EXPECT_EQ(Count(one.store, "\r\n"), 1u);
}

TEST(HostileInput, ConstantsNoScratchFieldCanCarryAreAFatalReadError) {
  // FC = 1e30 makes every soil temperature too wide for its field: the
  // report cannot read the record back, and says so instead of printing.
  const Outcome run = RunOn(Good() + "\n", "12/22/26\nN\n200.,1e30,0.66\nin.dat\nout.dat\nN\nN\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.console.find("FATAL ERROR - cannot read a record from unit 7, file 'STORE.SCR'"),
            std::string::npos)
      << run.console;
}

// The sanitizers reserve more address space than the limit below allows: the
// memory limits are tested in the normal build only.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(HostileInput, AHugeLineCostsBoundedMemory) {
  // 100 MB in one line, of the climate file or of a console answer, under a
  // 60 MB address space: once read whole, it ran out of memory and was taken
  // for the end of the input, or of the console.
  const std::string huge(std::size_t{100'000'000}, 'x');
  struct Case {
    const char* what;
    std::string input;
    std::string answers;
    std::size_t badRecords;
  };
  const Case kCases[] = {
      {"a climate line", Good("ONE") + "\n" + huge + "\n" + Good("TWO") + "\n",
       "12/22/26\nY\nin.dat\nout.dat\nY\nY\n", 1},
      {"a console answer", Good("ONE") + "\n" + Good("TWO") + "\n",
       "12/22/26" + huge + "\nY\nin.dat\nout.dat\nY\nY\n", 0},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    dir.Write("in.dat", c.input);
    const auto run = testing_support::RunProgram(testing_support::BuiltProgram("smr"), {},
                                                 dir.path(), c.answers, std::size_t{60} << 20);
    EXPECT_EQ(run.exitStatus, 0) << c.what << ": "
                                 << run.output.substr(
                                        run.output.size() > 200 ? run.output.size() - 200 : 0);
    EXPECT_EQ(Count(run.output, "ERROR IN INPUT"), c.badRecords) << c.what;
    EXPECT_NE(run.output.find("Stop - Program terminated."), std::string::npos) << c.what;
    const std::string printer = dir.Read("LPT1");
    EXPECT_NE(printer.find("ONE"), std::string::npos) << c.what;
    EXPECT_NE(printer.find("TWO"), std::string::npos) << c.what;  // the station after it
  }
}
#endif

}  // namespace
