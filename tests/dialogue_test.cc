// The console dialogue of smr, compared byte for byte. The expected bytes are
// built from the dialogue's records: each record's first character is
// carriage control (not shown; a blank sends CR LF first), a prompt that ends
// with a backslash is answered on its own line, a read first sends the line
// end still owed, and a blank-control record right after a read sends none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/smr_process.h"

namespace {

using testing_support::ClimateRecord;
using testing_support::RunSmr;
using testing_support::TempDir;

const std::string kNL = "\r\n";

std::string Banner() {
  return kNL + kNL + "        SOIL MOISTURE REGIME SIMULATION MODEL (QAR)" + kNL +
         std::string(18, ' ') + "smr - soil moisture regime simulator" + kNL +
         std::string(13, ' ') + "daily water balance of a 64-slot soil profile" + kNL +
         std::string(13, ' ') + "with soil moisture and temperature regimes" + kNL +
         std::string(22, ' ') + "classic interactive edition" + kNL + kNL;
}

// The typed date is missing from the expected text because standard input is a file and nothing
// echoes it, so the next output joins straight onto the prompt.
std::string DateAndConstantsQuestion() {
  return kNL + "  Enter the date as MM/DD/YY : " +  // the answer follows on this line
                                                    // first record empty, right after the read:
                                                    // nothing sent
         kNL + " The waterholding capacity (WTC) of the" + kNL +
         " profile is set at 200. mm; the soil" + kNL +
         " temperature in the model is 2.5 degrees (FC)" + kNL +
         " centigrades higher than the air temperature" + kNL +
         " and the seasonal amplitude reduced" + kNL + " by a factor 0.66 (FCD)." + kNL + kNL +
         " DO YOU WANT TO KEEP THESE CONSTANTS ?" + kNL +
         " TYPE Y OR N AND PRESS ENTER (use only capitals) :" + kNL;  // owed before the read
}

// Right after a read the empty first record sends no line end, so Choices(true) starts with a
// single CR LF. After ConstantsError, whose last line is still open, Choices(false) starts with
// two: the first ends that line and the second leaves a blank one.
std::string Choices(bool afterRead) {
  return (afterRead ? "" : kNL) + kNL + "  ENTER YOUR CHOICES IN THE" + kNL +
         " SEQUENCE WTC, FC, FCD AS" + kNL + " IN THE EXAMPLE SHOWN BELOW:" + kNL +
         " 200.,2.5,0.66 :" + kNL;
}

// Starts without a line end because it follows a read, and stops at the colon because no read
// comes next: the CR LF that closes this line is the first one of Choices(false).
std::string ConstantsError() {
  return "ERROR IN INPUT; REPEAT BELOW, NO BLANKS" + kNL +
         "ALLOWED; USE ONLY COMMAS TO SEPARATE INPUTS; " + kNL + "DO NOT FORGET DECIMAL POINTS;" +
         kNL + "TRY AGAIN ON THIS LINE :";
}

// Both file prompts share one line because the answers, with their line ends, are not part of the
// captured output.
std::string FileNamesAndCalendarQuestion() {
  return "  Enter the input data file name: "
         "  Enter the output data file name: " +
         kNL + kNL + "  Do you want a printout of the moisture  " + kNL +
         "    calenders of each individual year?" + kNL + kNL +
         "    ANSWER by entering Y or N: " + kNL;
}

std::string ExplanationsQuestionAndStop() {
  return " " + kNL + kNL + kNL + "        DO YOU WANT A PRINTOUT OF THE EXPLANATIONS" + kNL +
         "         OF THE COLUMNS IN THE FREQUENCY TABLE?" + kNL + kNL +
         "ANSWER BY TYPING Y OR N AND PRESSING ENTER :" + kNL + "Stop - Program terminated." + kNL;
}

// Both records carry the same station name, so they form one station with two years. Each vector
// needs twelve values to fill the fixed columns, and ClimateRecord adds no line end itself.
std::string TwoYearsOfOneStation() {
  const std::vector<float> p = {40, 35, 45, 55, 70, 80, 75, 65, 50, 45, 50, 45};
  const std::vector<float> t = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};
  return ClimateRecord("STATION A", 40, 30, 'N', p, t, 71) + "\r\n" +
         ClimateRecord("STATION A", 40, 30, 'N', p, t, 72) + "\r\n";
}

TEST(Dialogue, ScriptedRunMatchesTheConsoleBytes) {
  TempDir dir;
  dir.Write("in.dat", TwoYearsOfOneStation());
  // Answers in order: date, keep the constants, input file, output file, no calendars, no
  // explanations.
  const auto result = RunSmr(dir, "12/22/26\nY\nin.dat\nout.dat\nN\nN\n");
  ASSERT_EQ(result.exitStatus, 0) << result.output;
  const std::string marks = "1 > 2 3 4 . 6 1 > 2 3 4 . 6 1 E  C>  C>";
  EXPECT_EQ(result.output, Banner() + DateAndConstantsQuestion() + FileNamesAndCalendarQuestion() +
                               marks + ExplanationsQuestionAndStop());
  EXPECT_TRUE(dir.Exists("out.dat"));
  // Read also returns an empty string for a missing file, so the Exists check before it is what
  // proves that out.dat was created.
  EXPECT_EQ(dir.Read("out.dat"), "");
  EXPECT_EQ(dir.Read("DIRAM.SCR"), "");  // no calendars asked for
}

TEST(Dialogue, ConstantsAreAskedAgainUntilValid) {
  // "y" is not yes; FC must be above 0 and WTC too; FCD = 1 is allowed.
  TempDir dir;
  dir.Write("in.dat", TwoYearsOfOneStation());
  // After "y", the entry 150.,0.,0.5 fails on FC = 0 and 0.,2.5,0.66 fails on WTC = 0; each brings
  // ConstantsError and Choices(false). The entry 150.,1.5,1.0 is taken, so three entries give
  // three Choices and two errors.
  const auto result =
      RunSmr(dir, "12/22/26\ny\n150.,0.,0.5\n0.,2.5,0.66\n150.,1.5,1.0\nin.dat\nout.dat\nN\nN\n");
  ASSERT_EQ(result.exitStatus, 0) << result.output;
  const std::string marks = "1 > 2 3 4 . 6 1 > 2 3 4 . 6 1 E  C>  C>";
  EXPECT_EQ(result.output, Banner() + DateAndConstantsQuestion() + Choices(true) +
                               ConstantsError() + Choices(false) + ConstantsError() +
                               Choices(false) + FileNamesAndCalendarQuestion() + marks +
                               ExplanationsQuestionAndStop());
  // The report heading shows the constants taken.
  EXPECT_NE(dir.Read("LPT1").find("(CORRECTION FOR TEMPERATURE IS 1.5; SEASONAL AMPLITUDE "
                                  "MODIFIED BY FACTOR  1.00)"),
            std::string::npos);
}

TEST(Dialogue, EndOfInputAtAnyQuestionIsFatal) {
  const std::string answers[] = {"12/22/26\n", "Y\n", "in.dat\n", "out.dat\n", "N\n", "N\n"};
  // With given = 0 the console input is empty; with 5 just the last answer is missing. All six
  // would complete the run.
  for (int given = 0; given < 6; ++given) {
    TempDir dir;
    dir.Write("in.dat", TwoYearsOfOneStation());
    std::string input;
    for (int i = 0; i < given; ++i) input += answers[i];
    const auto result = RunSmr(dir, input);
    EXPECT_EQ(result.exitStatus, 1) << given << " answers";
    EXPECT_NE(result.output.find("FATAL ERROR - end of input on the console"), std::string::npos)
        << given << " answers";
  }
  // Questions that ask again must not loop on end of input either.
  for (const char* input :
       {"12/22/26\nn\n", "12/22/26\nn\nbad\n", "12/22/26\nY\n\n", "12/22/26\nY\n   \n\n"}) {
    // No in.dat is needed here, because each of these inputs ends before a usable file name has
    // been given.
    TempDir dir;
    const auto result = RunSmr(dir, input);
    EXPECT_EQ(result.exitStatus, 1) << input;
  }
}

TEST(Dialogue, BlankFileNameIsAskedForByUnit) {
  TempDir dir;
  dir.Write("in.dat", TwoYearsOfOneStation());
  // The first blank answer brings just the "UNIT 3? " prompt; the empty line after it brings the
  // message and that prompt again. The blanks around in.dat must be dropped, or the file would not
  // be found and the status would not be 0.
  const auto result = RunSmr(dir, "12/22/26\nY\n  \n\n  in.dat  \nout.dat\nN\nN\n");
  ASSERT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find("  Enter the input data file name: UNIT 3? File name missing or "
                               "blank - try again!" +
                               kNL + "UNIT 3?   Enter the output data file name: "),
            std::string::npos)
      << result.output;
}

TEST(Dialogue, OutputFileMustNotBeTheInput) {
  TempDir dir;
  const std::string input = TwoYearsOfOneStation();
  dir.Write("in.dat", input);
  const auto result = RunSmr(dir, "12/22/26\nY\nin.dat\nin.dat\nout.dat\nN\nN\n");
  ASSERT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find("Output file is the input file - try again!"), std::string::npos);
  // Opening the file for output before comparing the names would empty it, so the bytes are
  // checked as well as the message.
  EXPECT_EQ(dir.Read("in.dat"), input);
}

TEST(Dialogue, FixedFilesOfTheRunAreNeverItsInput) {
  for (const char* fixed : {"LPT1", "STORE.SCR", "DIRAM.SCR"}) {
    TempDir dir;
    const std::string input = TwoYearsOfOneStation();
    dir.Write(fixed, input);
    const auto result = RunSmr(dir, std::string("12/22/26\nY\n") + fixed + "\nout.dat\nN\nN\n");
    EXPECT_EQ(result.exitStatus, 1) << fixed;
    // The run writes files under these names itself, so it must refuse them before opening them
    // for output, or the climate data would be lost.
    EXPECT_EQ(dir.Read(fixed), input) << fixed;
    EXPECT_FALSE(dir.Exists("out.dat")) << fixed;
  }
}

TEST(Dialogue, MissingInputFileIsFatal) {
  // The name missing.dat is never created, while folder exists as a directory. Linux lets a
  // directory be opened for reading, so a successful open alone does not prove that the input is
  // usable.
  for (const char* name : {"missing.dat", "folder"}) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    const auto result = RunSmr(dir, std::string("12/22/26\nY\n") + name + "\nout.dat\nN\nN\n");
    EXPECT_EQ(result.exitStatus, 1) << name;
    EXPECT_NE(result.output.find("FATAL ERROR - cannot open unit 3, file '" + std::string(name)),
              std::string::npos)
        << result.output;
  }
}

}  // namespace
