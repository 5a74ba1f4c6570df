// smr-batch as a hostile tester runs it: outputs that are devices, FIFOs,
// links or an input; runs that fail, are interrupted or lose their reader;
// inputs with no usable record; too little memory for the threads or a
// record. No run may lose or hide data. Each case runs the built program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/pipeline.h"
#include "input/byte_input.h"
#include "input/csv_input.h"
#include "io/cpu_count.h"
#include "tests/replaced_outputs.h"
#include "tests/smr_process.h"

namespace {

using testing_support::IsType;
using testing_support::Names;
using testing_support::ProcessResult;
using testing_support::TempDir;

// The sanitizers reserve far more address space than any limit here allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
// The memory tests further down are left out of a sanitizer build by the preprocessor. This
// constant serves the CSV record test instead, which still runs its in-process half there and
// returns before the run under a memory limit.
constexpr bool kSanitized = false;
#endif

std::string Program() { return testing_support::BuiltProgram("batch/smr-batch"); }

// The program runs with the test's folder as its working directory, so plain names in `arguments`
// mean files there and messages quote them as short as they were given. `input` becomes its
// standard input. Cases without a memory limit leave `addressSpaceBytes` at 0.
ProcessResult RunBatch(const TempDir& dir, const std::vector<std::string>& arguments,
                       const std::string& input = "", std::size_t addressSpaceBytes = 0) {
  return testing_support::RunProgram(Program(), arguments, dir.path(), input, addressSpaceBytes);
}

// Classic records of `stations` stations of `years` years each.
std::string Stations(int stations, int years = 1, const std::string& prefix = "STATION ") {
  // The text depends on the arguments alone, with no randomness. Tests rely on that when they call
  // Stations again with the same arguments to check that an input file is unchanged, or to compare
  // the tables of two runs.
  std::string text;
  for (int s = 0; s < stations; ++s) {
    for (int y = 0; y < years; ++y) {
      std::vector<float> precipitation(12), temperature(12);
      for (std::size_t m = 0; m < 12; ++m) {
        // The remainders keep values within a fixed range however many stations are asked for: 0
        // to 149 for precipitation, -10 to 29 for temperature. For s = 1, y = 1, m = 1 they are 37
        // + 11 + 13 = 61 and (7 + 3 + 1) - 10 = 1.
        precipitation[m] = static_cast<float>((s * 37 + y * 11 + static_cast<int>(m) * 13) % 150);
        temperature[m] = static_cast<float>((s * 7 + static_cast<int>(m) * 3 + y) % 40) - 10.0f;
      }
      // The numbers after the name stay in 10 to 79 and 0 to 59, and the year index wraps at 100,
      // so large counts still fit their columns. These numbers repeat after 420 stations; the
      // name, with its running number, keeps the stations distinct.
      text += testing_support::ClimateRecord(prefix + std::to_string(s), 10 + s % 70, s % 60, 'N',
                                             precipitation, temperature, y % 100) +
              "\n";
    }
  }
  return text;
}

// Gives the last line with its line end. The search starts just before the final character, so
// that the closing line end is not taken for the start of a line. For "a\nb\n" the size is 4, the
// search runs back from index 2, finds index 1 and returns "b\n". A text of one line, or an empty
// one, comes back whole.
std::string LastLine(const std::string& text) {
  const std::size_t end = text.empty() ? 0 : text.size() - 1;
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return start == std::string::npos || end == 0 ? text : text.substr(start + 1);
}

// The years table the input gives when written to a plain new file.
std::string YearsOf(const std::string& input) {
  // The reference run has a folder of its own, so it can be called from the middle of a test
  // without adding names to the folder under test.
  const TempDir dir;
  dir.Write("in.dat", input);
  const ProcessResult run = RunBatch(dir, {"--quiet", "--years", "y.csv", "in.dat"});
  // An ASSERT cannot stand here: it returns without a value, which only a void function allows.
  // After a failed run the caller goes on with whatever the read below gives.
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  return dir.Read("y.csv");
}

// The reading end is opened before the run and emptied only after it. The rows of 3 stations by 2
// years must therefore fit the FIFO's buffer, or the run would block on a write that nobody takes
// up. A larger input would need a reader working alongside, as in
// StrictHoldsStreamsUntilTheInputIsRead.
TEST(SmrBatchOutputs, AFifoIsWrittenDirectlyAndStaysAFifo) {
  const TempDir dir;
  const std::string input = Stations(3, 2);
  dir.Write("in.dat", input);
  ASSERT_EQ(::mkfifo(dir.File("years.fifo").c_str(), 0644), 0);
  // A reader that does not block the open, so that the run cannot hang.
  const int reader = ::open(dir.File("years.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const ProcessResult run =
      RunBatch(dir, {"--quiet", "--format", "csv", "--years", "years.fifo", "in.dat"});
  std::string got;
  char buffer[4096];
  // The run has ended by now, so no writer holds the FIFO: read hands over what is buffered and
  // then gives 0, which ends the loop.
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(reader);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(got, YearsOf(input));
  EXPECT_TRUE(IsType(dir.File("years.fifo"), S_IFIFO));
  // The exact listing shows that no temporary file was left beside the FIFO. The type check above
  // shows that no plain file was renamed over it.
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.dat", "years.fifo"}));
}

TEST(SmrBatchOutputs, ADeviceIsWrittenDirectlyAndStaysADevice) {
  struct Case {
    const char* name;
    unsigned minor;  // of the memory devices: 3 null, 7 full
    int exitStatus;
    const char* message;
  };
  // The null device accepts and drops what is written; the full device answers each write with
  // ENOSPC. Together they cover a direct write that succeeds and one that fails, without having to
  // fill a disk.
  const Case kCases[] = {
      {"null", 3, 0, ""},
      {"full", 7, 1, "smr-batch: cannot write full: No space left on device\n"},
  };
  for (const Case& c : kCases) {
    const TempDir dir;
    dir.Write("in.dat", Stations(2));
    const testing_support::DeviceKind kind =
        testing_support::MakeMemoryDevice(dir.File(c.name), c.minor);
    const ProcessResult run =
        RunBatch(dir, {"--quiet", "--format", "csv", "--years", c.name, "in.dat"});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.name << ": " << run.errors;
    EXPECT_EQ(run.errors, c.message) << c.name;
    EXPECT_TRUE(testing_support::IsMemoryDevice(dir.File(c.name), kind)) << c.name;
    std::vector<std::string> expected = {c.name, "in.dat"};
    // The listing is compared in sorted order, and the device's name falls on either side of the
    // input's: full comes before in.dat, null after it.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected) << c.name;
  }
}

TEST(SmrBatchOutputs, LinksModesAndOwnersOfReplacedFilesAreKept) {
  const std::string input = Stations(3, 2);
  // The expected content comes from a run into a new file, so replacing an existing output must
  // give the same bytes as creating one, besides keeping what the helper checks about the file
  // itself.
  testing_support::ExpectReplacedOutputsKept(
      "y.csv", [&](const TempDir& d) { d.Write("in.dat", input); },
      [](const TempDir& d) {
        return RunBatch(d, {"--quiet", "--years", "y.csv", "in.dat"});
      },
      YearsOf(input));
}

TEST(SmrBatchOutputs, AFailedRunLeavesEveryOlderOutputAsItWas) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    const char* lastMessage;
  };
  // Twenty good stations, then a bad record: pictures and rows are made
  // before --strict stops the run.
  const std::string input = Stations(20) + "not a record\n";
  // Exit status 1 goes with an output that cannot be written, 2 with a stop by --strict. The first
  // case has no --strict, so the bad record alone does not end it; it must fail on the folder and
  // still leave the other table and the pictures alone.
  const Case kCases[] = {
      {"a folder named as a table",
       {"--format", "csv", "--years", "y.csv", "--plots", "p", "--stations", "folder", "in.dat"},
       1,
       "smr-batch: cannot write folder: Is a directory\n"},
      {"strict, one thread",
       {"--strict", "--threads", "1", "--years", "y.csv", "--plots", "p", "in.dat"},
       2,
       "smr-batch: stopped at the first bad record (--strict); no output written\n"},
      {"strict, four threads",
       {"--strict", "--threads", "4", "--years", "y.csv", "--plots", "p", "in.dat"},
       2,
       "smr-batch: stopped at the first bad record (--strict); no output written\n"},
      {"strict, a new picture folder",
       {"--strict", "--years", "y.csv", "--plots", "new", "in.dat"},
       2,
       "smr-batch: stopped at the first bad record (--strict); no output written\n"},
  };
  for (const Case& c : kCases) {
    const TempDir dir;
    dir.Write("in.dat", input);
    dir.Write("y.csv", "older years\n");
    // Each case gets a fresh folder with the same older files, including a folder only the first
    // case names, so that one set of checks fits them all.
    std::filesystem::create_directory(dir.File("folder"));
    std::filesystem::create_directory(dir.File("p"));
    dir.Write("p/STATION_1.svg", "older picture\n");
    dir.Write("p/notes.txt", "mine\n");
    const ProcessResult run = RunBatch(dir, c.arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.name << ": " << run.errors;
    // Only the last line is compared, because these runs are not quiet and may report the bad
    // record and other things before they give up.
    EXPECT_EQ(LastLine(run.errors), c.lastMessage) << c.name;
    EXPECT_EQ(dir.Read("y.csv"), "older years\n") << c.name;
    EXPECT_EQ(Names(dir.File("p")), (std::vector<std::string>{"STATION_1.svg", "notes.txt"}))
        << c.name;
    EXPECT_EQ(dir.Read("p/STATION_1.svg"), "older picture\n") << c.name;
    // The case that asks for pictures in `new` passes only if that folder is gone too, as is any
    // staging folder or half-written table.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder", "in.dat", "p", "y.csv"}))
        << c.name;
  }
  // The same run without the bad record moves its pictures in, beside the
  // files of other names.
  const TempDir dir;
  dir.Write("in.dat", Stations(3));
  std::filesystem::create_directory(dir.File("p"));
  dir.Write("p/STATION_1.svg", "older picture\n");
  dir.Write("p/notes.txt", "mine\n");
  const ProcessResult run = RunBatch(dir, {"--quiet", "--plots", "p", "in.dat"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(Names(dir.File("p")), (std::vector<std::string>{"STATION_0.svg", "STATION_1.svg",
                                                            "STATION_2.svg", "notes.txt"}));
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // The tests below use the same form for tables and messages.
  EXPECT_EQ(dir.Read("p/STATION_1.svg").rfind("<?xml", 0), 0u);
  EXPECT_EQ(dir.Read("p/notes.txt"), "mine\n");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.dat", "p"}));
}

// A picture's name taken by a folder in the picture folder fails the run
// before any output is replaced, not after the tables and the other
// pictures have taken their names.
TEST(SmrBatchOutputs, APictureNameTakenByAFolderFailsBeforeAnythingIsReplaced) {
  const TempDir dir;
  dir.Write("in.dat", Stations(3));
  dir.Write("y.csv", "older years\n");
  // This makes the picture folder p as well as the folder that takes the picture's name. The
  // blocked name is that of the last of three stations: a run that moved its pictures one by one
  // would already have replaced STATION_1.svg before it met the obstacle.
  std::filesystem::create_directories(dir.File("p/STATION_2.svg"));
  dir.Write("p/STATION_2.svg/mine.txt", "mine\n");
  dir.Write("p/STATION_1.svg", "older picture\n");
  const ProcessResult run =
      RunBatch(dir, {"--quiet", "--years", "y.csv", "--plots", "p", "in.dat"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errors, "smr-batch: cannot move a picture into p/STATION_2.svg: Is a directory\n");
  EXPECT_EQ(dir.Read("y.csv"), "older years\n");
  EXPECT_EQ(dir.Read("p/STATION_1.svg"), "older picture\n");
  EXPECT_EQ(Names(dir.File("p")), (std::vector<std::string>{"STATION_1.svg", "STATION_2.svg"}));
  EXPECT_EQ(dir.Read("p/STATION_2.svg/mine.txt"), "mine\n");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.dat", "p", "y.csv"}));
}

// An input or another output in the picture folder keeps its file: the
// picture that would take its name takes another, as alike names do; it is
// found where it lies, whatever link names it. A FIFO there that a picture
// would replace stops the run before anything is replaced, as a folder does.
TEST(SmrBatchOutputs, NoPictureReplacesAnInputAnOutputOrAFifoInItsFolder) {
  // Each of the three STATION pictures finds its name taken in another way: STATION_0.svg is an
  // input named directly, STATION_1.svg is the years table of this run, and STATION_2.svg is an
  // input reached through a link outside the folder. The OTHER pictures meet no such file and keep
  // their plain names.
  const TempDir dir;
  std::filesystem::create_directories(dir.File("p"));
  const std::string first = Stations(3);
  const std::string second = Stations(2, 1, "OTHER ");
  dir.Write("p/STATION_0.svg", first);
  dir.Write("p/STATION_2.svg", second);
  // A relative link target is resolved from the folder that holds the link, so this path is right
  // although it does not start from p.
  ASSERT_EQ(::symlink("p/STATION_2.svg", dir.File("link.dat").c_str()), 0);
  const ProcessResult run =
      RunBatch(dir, {"--quiet", "--format", "csv", "--years", "p/STATION_1.svg", "--plots", "p",
                     "p/STATION_0.svg", "link.dat"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(dir.Read("p/STATION_0.svg"), first);
  EXPECT_EQ(dir.Read("p/STATION_2.svg"), second);
  EXPECT_EQ(dir.Read("p/STATION_1.svg").rfind("station,", 0), 0u);
  std::vector<std::string> pictures;
  for (const std::string& name : Names(dir.File("p"))) {
    // The names cannot tell pictures from the rest, since two inputs and a table end in .svg here;
    // the content does.
    if (dir.Read("p/" + name).find("<svg") != std::string::npos) pictures.push_back(name);
  }
  // Three stations of the first input and two of the second make five. The check has to be an
  // ASSERT, because the indexes below reach up to pictures[4].
  ASSERT_EQ(pictures.size(), 5u) << testing::PrintToString(Names(dir.File("p")));
  EXPECT_EQ(pictures[0], "OTHER_0.svg");
  EXPECT_EQ(pictures[1], "OTHER_1.svg");
  for (std::size_t s = 0; s < 3; ++s) {
    const std::string& name = pictures[2 + s];
    const std::string stem = "STATION_" + std::to_string(s) + "-";
    // The twelve characters after the dash are an eight-character suffix and ".svg": "STATION_0-"
    // has 10 characters, so the whole name has 22. The suffix itself is left open.
    EXPECT_TRUE(name.rfind(stem, 0) == 0 && name.size() == stem.size() + 12) << name;
  }

  const TempDir fifo;
  fifo.Write("in.dat", first);
  fifo.Write("y.csv", "older years\n");
  std::filesystem::create_directories(fifo.File("p"));
  ASSERT_EQ(::mkfifo(fifo.File("p/STATION_1.svg").c_str(), 0644), 0);
  const ProcessResult stopped =
      RunBatch(fifo, {"--quiet", "--years", "y.csv", "--plots", "p", "in.dat"});
  EXPECT_EQ(stopped.exitStatus, 1);
  EXPECT_EQ(stopped.errors,
            "smr-batch: cannot move a picture into p/STATION_1.svg: the name is taken by a FIFO, "
            "a device or a socket\n");
  EXPECT_EQ(fifo.Read("y.csv"), "older years\n");
  EXPECT_TRUE(IsType(fifo.File("p/STATION_1.svg"), S_IFIFO));
  // The names of stations 0 and 2 were free, so their absence shows that the run looked at the
  // names before it moved its first picture.
  EXPECT_EQ(Names(fifo.File("p")), (std::vector<std::string>{"STATION_1.svg"}));
}

TEST(SmrBatchOutputs, AnOutputThatIsAnInputOrAnotherOutputIsAUsageError) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The folder has to exist before the table of cases, since one case spells y.csv by its full
  // path.
  const TempDir dir;
  // The pairs reach one file by different routes: the same name, a leading "./", a full path, a
  // hard link, a symbolic link, and standard input. Two outputs both called new.csv do not exist
  // yet, so comparing existing files would not find them; their paths have to be compared.
  const Case kCases[] = {
      {{"--format", "csv", "--years", "in.dat", "in.dat"},
       "--years in.dat and the input in.dat are the same file"},
      {{"--years", "y.csv", "--stations", "./y.csv", "in.dat"},
       "--stations ./y.csv and --years y.csv are the same file"},
      {{"--years", "y.csv", "--stations", dir.File("y.csv"), "in.dat"},
       "--stations " + dir.File("y.csv") + " and --years y.csv are the same file"},
      {{"--years", "new.csv", "--calendars", "./new.csv", "in.dat"},
       "--calendars ./new.csv and --years new.csv are the same file"},
      {{"--years", "hard.csv", "in.dat"},
       "--years hard.csv and the input in.dat are the same file"},
      {{"--years", "soft.csv", "in.dat"},
       "--years soft.csv and the input in.dat are the same file"},
      {{"--report", "in.dat", "in.dat"}, "--report in.dat and the input in.dat are the same file"},
      {{"--html", "in.dat", "in.dat"}, "--html in.dat and the input in.dat are the same file"},
      {{"--format", "csv", "--years", "p", "--plots", "p", "in.dat"},
       "--plots p and --years p are the same file"},
      {{"--format", "csv", "--years", ".stdin"},
       "--years .stdin and standard input are the same file"},
  };
  dir.Write("in.dat", Stations(2));
  dir.Write("y.csv", "older years\n");
  std::filesystem::create_directory(dir.File("p"));
  ASSERT_EQ(::link(dir.File("in.dat").c_str(), dir.File("hard.csv").c_str()), 0);
  ASSERT_EQ(::symlink("in.dat", dir.File("soft.csv").c_str()), 0);
  // One listing serves all cases because a refused run must change nothing. That is also why the
  // cases can share one folder; a case that left something behind would make the later ones fail
  // too.
  const std::vector<std::string> before = Names(dir.path());
  for (const Case& c : kCases) {
    // Standard input is supplied to each run, but only the last case, which names no input file,
    // would read it.
    const ProcessResult run = RunBatch(dir, c.arguments, Stations(1));
    EXPECT_EQ(run.exitStatus, 2) << c.message;
    EXPECT_EQ(run.errors, "smr-batch: " + c.message + "\n");
    EXPECT_EQ(run.output, "") << c.message;
    EXPECT_EQ(dir.Read("in.dat"), Stations(2)) << c.message;
    EXPECT_EQ(dir.Read("y.csv"), "older years\n") << c.message;
    EXPECT_EQ(Names(dir.path()), before) << c.message;
    EXPECT_TRUE(Names(dir.File("p")).empty()) << c.message;
  }
  // Standard output appended to the input: the run would read its own rows.
  const int out = ::open(dir.File("in.dat").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const TempDir streams;
  // The error text goes to a second folder, so that the folder of the run holds nothing but its
  // own files.
  const int err = ::open(streams.File("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_TRUE(out >= 0 && in >= 0 && err >= 0);
  // No output is named, so the stations table goes to standard output, which is how the message
  // below comes to speak of --stations. The program is started directly, as this test has to hand
  // over its own descriptor for the appended file.
  const int pid = testing_support::StartProgram(Program(), {"in.dat"}, dir.path(), in, out, err);
  ::close(out);
  ::close(in);
  ::close(err);
  EXPECT_EQ(testing_support::WaitProgram(pid), 2);
  EXPECT_EQ(streams.Read("err"),
            "smr-batch: --stations - (standard output) and the input in.dat are the same file\n");
  EXPECT_EQ(dir.Read("in.dat"), Stations(2));
}

TEST(SmrBatchInput, ARunWithoutAUsableRecordFailsAndCommitsNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string file;   // in.dat, when named
    std::string input;  // standard input
    const char* message;
  };
  // A separator no reader takes: read as classic records, every one bad.
  const std::string bars =
      "station|year|latitude|t01|t02|t03|t04|t05|t06|t07|t08|t09|t10|t11|t12\nA|71|40|1|2|3|4|"
      "5|6|7|8|9|10|11|12\nA|72|40|1|2|3|4|5|6|7|8|9|10|11|12\n";
  // The text in brackets tells the reasons apart: nothing read, a header alone, or bad records
  // with the start of the first line. That start is cut after 40 characters and followed by dots:
  // "station|year|latitude|" takes 22, "t01|t02|t03|t04|" 16 more, then "t0". A control byte is
  // shown as an escape, as \x01 is.
  const Case kCases[] = {
      {"an empty file",
       {"in.dat"},
       "",
       "",
       "smr-batch: no usable record in the input (0 lines read; the input is empty)\n"},
      {"empty standard input",
       {},
       "",
       "",
       "smr-batch: no usable record in the input (0 lines read; the input is empty)\n"},
      {"a page's name forgotten",
       {"--html", "climate.dat"},
       "",
       "",
       "smr-batch: no usable record in the input (0 lines read; the input is empty)\n"},
      {"a CSV header alone",
       {"in.dat"},
       "station,year,latitude,t01,t02,t03,t04,t05,t06,t07,t08,t09,t10,t11,t12,p01,p02,p03,p04,"
       "p05,p06,p07,p08,p09,p10,p11,p12\r\n",
       "",
       "smr-batch: no usable record in the input (1 line read; a CSV header without any row)\n"},
      {"bars read as classic records",
       {"in.dat"},
       bars,
       "",
       "smr-batch: no usable record in the input (3 lines read; every record is bad, the first "
       "line begins 'station|year|latitude|t01|t02|t03|t04|t0...')\n"},
      {"a single bad line on standard input",
       {"-"},
       "",
       "garbage\x01\n",
       "smr-batch: no usable record in the input (1 line read; it is a bad record, the first line "
       "begins 'garbage\\x01')\n"},
  };
  for (const Case& c : kCases) {
    const TempDir dir;
    // in.dat is written for each case, even when the run does not name it; it is then an empty
    // file, and the final listing can be the same for all.
    dir.Write("in.dat", c.file);
    dir.Write("climate.dat", Stations(2));
    dir.Write("y.csv", "older years\n");
    // An older years table is put at stake in each case, in front of the case's own arguments.
    std::vector<std::string> arguments = {"--years", "y.csv"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult run = RunBatch(dir, arguments, c.input);
    EXPECT_EQ(run.exitStatus, 1) << c.name << ": " << run.errors;
    EXPECT_EQ(LastLine(run.errors), c.message) << c.name;
    EXPECT_EQ(dir.Read("y.csv"), "older years\n") << c.name;
    // This matters for the forgotten page name: --html takes climate.dat as the page to write, no
    // input is left, and the run reads an empty standard input. The climate file must survive
    // having been named as an output.
    EXPECT_EQ(dir.Read("climate.dat"), Stations(2)) << c.name;
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"climate.dat", "in.dat", "y.csv"}))
        << c.name;
  }
}

// Waits up to five seconds for `ready`.
bool WaitFor(const std::function<bool()>& ready) {
  // 500 rounds of 10 ms make the five seconds, not counting the time `ready` takes. No call
  // follows the first success, so a condition may keep what it obtained, as the one that opens the
  // FIFO keeps its descriptor.
  for (int i = 0; i < 500; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(SmrBatchSignals, AnInterruptedRunRemovesItsTemporariesAndEndsByTheSignal) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const TempDir dir;
    // Output and errors are kept apart from the run's folder, whose listing is compared exactly
    // below.
    const TempDir streams;
    dir.Write("y.csv", "older years\n");
    ASSERT_EQ(::mkfifo(dir.File("in.fifo").c_str(), 0644), 0);
    // A failed assertion must not leave the run waiting for its input.
    testing_support::StartedProgram run(Program(),
                                        {"--quiet", "--threads", "2", "--years", "y.csv",
                                         "--report", "r.txt", "--plots", "p", "in.fifo"},
                                        dir.path(), streams);
    const int pid = run.pid();
    // The run reads the FIFO once its outputs are open; it then waits for
    // more input, in the middle of its work.
    int feed = -1;
    ASSERT_TRUE(WaitFor([&] {
      // Opening a FIFO for writing without blocking fails until some process has it open for
      // reading. Success therefore proves that the run has reached its input, without a fixed
      // delay.
      feed = ::open(dir.File("in.fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return feed >= 0;
    })) << "the run did not open its input";
    const std::string records = Stations(300);  // fits the FIFO's buffer
    // A write that does not block takes only what there is room for, so the count also checks that
    // the whole text went in. The descriptor stays open until the run has ended; closing it here
    // would give the run its end of input, and it could finish before the signal.
    ASSERT_EQ(::write(feed, records.data(), records.size()), static_cast<ssize_t>(records.size()));
    // Pictures are staged beside the folder as stations are done.
    ASSERT_TRUE(WaitFor([&] {
      for (const std::string& name : Names(dir.path())) {
        // Pictures are gathered in a folder whose name begins with ".p.tmp". Waiting until it
        // holds something ensures that the signal finds real work to clean up, not just an empty
        // folder.
        if (name.rfind(".p.tmp", 0) == 0 && !Names(dir.File(name)).empty()) return true;
      }
      return false;
    })) << "no picture was staged";
    const std::vector<std::string> during = Names(dir.path());
    // The folder began with two names, in.fifo and y.csv, so more than three means at least two
    // further ones at the moment of the signal.
    EXPECT_GT(during.size(), 3u);  // the temporary files are there
    ASSERT_EQ(::kill(pid, signal), 0);
    // A death by signal is counted as a shell does: 130 for SIGINT (2), 143 for SIGTERM (15) and
    // 129 for SIGHUP (1).
    EXPECT_EQ(run.Wait(), 128 + signal) << strsignal(signal);
    ::close(feed);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.fifo", "y.csv"}))
        << strsignal(signal);
    EXPECT_EQ(dir.Read("y.csv"), "older years\n") << strsignal(signal);
    EXPECT_EQ(streams.Read("err"), "") << strsignal(signal);
  }
}

TEST(SmrBatchSignals, AClosedStandardOutputEndsTheRunBySigpipeSilently) {
  const TempDir dir;
  const TempDir streams;
  dir.Write("in.dat", Stations(2000));  // calendar rows of far more than a buffer
  dir.Write("y.csv", "older years\n");
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  ::close(pipe[0]);  // no reader
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int err = ::open(streams.File("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int pid = testing_support::StartProgram(
      Program(), {"--years", "y.csv", "--calendars", "-", "in.dat"}, dir.path(), in, pipe[1], err);
  ::close(pipe[1]);
  ::close(in);
  ::close(err);
  // SIGPIPE is 13, so 141 is expected. An ordinary exit after a failed write would give another
  // status, and most likely a message, which the next check excludes.
  EXPECT_EQ(testing_support::WaitProgram(pid), 128 + SIGPIPE);
  EXPECT_EQ(streams.Read("err"), "");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.dat", "y.csv"}));
  EXPECT_EQ(dir.Read("y.csv"), "older years\n");
}

// As `smr-batch ... | head -1`: the reader takes the first line (or none) and
// closes the pipe while rows are still coming.
TEST(SmrBatchSignals, AReaderThatStopsEarlyEndsTheRunBySigpipeSilently) {
  struct Case {
    std::vector<std::string> arguments;
    std::size_t linesRead;
  };
  // The cases vary which table goes to the pipe and whether the reader takes a line first. With 0
  // lines the pipe may close before the run has written anything.
  const Case kCases[] = {
      {{"--years", "-", "in.dat"}, 1},
      {{"--years", "-", "in.dat"}, 0},
      {{"--calendars", "-", "--years", "y.csv", "in.dat"}, 1},
      {{"--quiet", "--stations", "-", "in.dat"}, 1},
  };
  for (const Case& c : kCases) {
    const TempDir dir;
    const TempDir streams;
    // The run must still have rows to write when the reader leaves, so the input is large; a short
    // table could vanish into the pipe's buffer and the run would end normally.
    dir.Write("in.dat", Stations(3000));
    int pipe[2];
    // Close-on-exec matters here because the reading end is still open when the program starts.
    // Were the program to inherit it, the pipe would keep a reader after this test closes its own
    // end, and SIGPIPE would not come.
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int err = ::open(streams.File("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const int pid =
        testing_support::StartProgram(Program(), c.arguments, dir.path(), in, pipe[1], err);
    ::close(pipe[1]);
    ::close(in);
    ::close(err);
    std::string first;
    // Bytes are read singly so that no more than the wanted lines is taken from the pipe. The loop
    // also ends when the run closes its side early.
    for (std::size_t lines = 0; lines < c.linesRead;) {
      char byte = 0;
      if (::read(pipe[0], &byte, 1) != 1) break;
      first += byte;
      lines += byte == '\n' ? 1 : 0;
    }
    ::close(pipe[0]);
    EXPECT_EQ(testing_support::WaitProgram(pid), 128 + SIGPIPE) << c.arguments[1];
    EXPECT_EQ(streams.Read("err"), "") << c.arguments[1];
    // With no line read `first` is empty and the search finds nothing, hence npos; otherwise the
    // text must begin with the table's header.
    EXPECT_EQ(first.rfind("station,", 0), c.linesRead > 0 ? 0u : std::string::npos) << first;
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.dat"})) << c.arguments[1];
  }
}

// With --strict, standard output (a pipe here) and a FIFO get nothing
// before the input has been read without error, on any number of threads;
// a run that succeeds gives them the rows that a run without --strict gives.
TEST(SmrBatchOutputs, StrictHoldsStreamsUntilTheInputIsRead) {
  const TempDir dir;
  const std::string good = Stations(6000);
  dir.Write("good.dat", good);
  // The bad record comes after 6000 good stations, by which time far more rows than a buffer holds
  // have been computed. Rows released early would show in the output.
  dir.Write("bad.dat", good + "not a record\n" + Stations(100));
  dir.Write("y.csv", "older years\n");
  const ProcessResult lenient = RunBatch(dir, {"--quiet", "--calendars", "-", "good.dat"});
  ASSERT_EQ(lenient.exitStatus, 0) << lenient.errors;
  ASSERT_GT(lenient.output.size(), std::size_t{1} << 20);  // far more than a buffer
  for (const char* threads : {"1", "2", "15"}) {
    const ProcessResult stopped = RunBatch(
        dir, {"--strict", "--threads", threads, "--years", "y.csv", "--calendars", "-", "bad.dat"});
    EXPECT_EQ(stopped.exitStatus, 2) << threads;
    EXPECT_EQ(LastLine(stopped.errors),
              "smr-batch: stopped at the first bad record (--strict); no output written\n")
        << threads;
    EXPECT_EQ(stopped.output.size(), 0u) << threads;
    EXPECT_EQ(dir.Read("y.csv"), "older years\n") << threads;
    const ProcessResult passed = RunBatch(
        dir, {"--quiet", "--strict", "--threads", threads, "--calendars", "-", "good.dat"});
    EXPECT_EQ(passed.exitStatus, 0) << threads << ": " << passed.errors;
    // The texts are compared inside EXPECT_TRUE because EXPECT_EQ would print both on a failure,
    // each over a MiB.
    EXPECT_TRUE(passed.output == lenient.output) << threads;
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"bad.dat", "good.dat", "y.csv"}))
        << threads;
  }
  // A FIFO, drained as the run goes: its reader sees nothing of a run
  // stopped by a bad record.
  ASSERT_EQ(::mkfifo(dir.File("c.fifo").c_str(), 0644), 0);
  // The reader is opened first and stays open for both thread counts, so the run's own opening of
  // the FIFO finds a reader and does not wait.
  const int reader = ::open(dir.File("c.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  for (const char* threads : {"1", "4"}) {
    std::atomic<bool> ended{false};
    std::size_t got = 0;
    // Reading alongside keeps a run that does write from filling the FIFO and hanging; it then
    // fails on the byte count instead. `got` needs no atomic, as only this thread changes it and
    // the test reads it after the join.
    std::thread drain([&] {
      char buffer[1 << 16];
      for (bool last = false; !last;) {
        // The flag is read before the FIFO is emptied, not after. If it was already set, this pass
        // comes after the run's last write and misses nothing; testing it afterwards could skip
        // bytes written between the last read and the end.
        last = ended;
        while (true) {
          const ssize_t n = ::read(reader, buffer, sizeof buffer);
          // Both 0 (no writer has the FIFO open) and -1 (nothing there just now) end the pass.
          // Neither proves that the run is over, since it may not have opened the FIFO yet, so
          // `ended` alone decides that.
          if (n <= 0) break;
          got += static_cast<std::size_t>(n);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const ProcessResult stopped =
        RunBatch(dir, {"--strict", "--threads", threads, "--calendars", "c.fifo", "bad.dat"});
    ended = true;
    drain.join();
    EXPECT_EQ(stopped.exitStatus, 2) << threads;
    EXPECT_EQ(got, 0u) << threads << " threads: the FIFO got bytes";
  }
  ::close(reader);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(SmrBatchMemory, TooFewThreadsForTheAskingMeansFewerWorkersOrExitOne) {
  struct Case {
    std::size_t addressSpaceBytes;
    int exitStatus;
    const char* message;  // the run's first line on standard error
  };
  // Both runs ask for 64 threads. Under 100 MiB some of them start and the run goes on to a full
  // result; under 10 MiB not even one does, and the older table must stay.
  const Case kCases[] = {
      {std::size_t{100} << 20, 0,
       "of 64 threads could be started (Resource temporarily "
       "unavailable); going on with those\n"},
      {std::size_t{10} << 20, 1,
       "smr-batch: cannot start a thread: Resource temporarily "
       "unavailable\n"},
  };
  const std::string input = Stations(50, 3);
  const std::string years = YearsOf(input);
  for (const Case& c : kCases) {
    const TempDir dir;
    dir.Write("in.dat", input);
    dir.Write("y.csv", "older years\n");
    const ProcessResult run = RunBatch(
        dir, {"--quiet", "--threads", "64", "--years", "y.csv", "in.dat"}, "", c.addressSpaceBytes);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
    // The message is searched for anywhere in the text because it follows a count of started
    // threads, which may differ from one machine to the next.
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    // When the first line end is also the last character there is exactly one line. On an empty
    // text both sides would be the same huge number and agree, but the search above has already
    // ruled that out.
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
    EXPECT_EQ(dir.Read("y.csv"), c.exitStatus == 0 ? years : "older years\n");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.dat", "y.csv"}));
  }
}

// Without --threads, a run under ulimit -v takes as many threads as the
// limit leaves room for: limits in which one thread runs never fail, and a
// run that lowers its count says so once.
TEST(SmrBatchMemory, TheDefaultThreadsFitUnderAnAddressSpaceLimit) {
  const std::string input = Stations(3000, 4);
  const std::string years = YearsOf(input);
  // On a single core the default is one thread anyway, so there is no count to lower and no
  // warning to expect.
  const bool severalCores = smr::io::AvailableCores() > 1;
  // The table must be right under each limit. The warning is required only up to 300 MB; at 1200
  // MB it may appear or not, depending on how many threads the machine would otherwise use.
  for (const std::size_t megabytes :
       {std::size_t{40}, std::size_t{200}, std::size_t{300}, std::size_t{1200}}) {
    const TempDir dir;
    dir.Write("in.dat", input);
    const ProcessResult run =
        RunBatch(dir, {"--quiet", "--years", "y.csv", "in.dat"}, "", megabytes << 20);
    EXPECT_EQ(run.exitStatus, 0) << megabytes << " MB: " << run.errors;
    EXPECT_EQ(dir.Read("y.csv"), years) << megabytes << " MB";
    if (severalCores && megabytes <= 300) {
      // Two workers need their stacks and arenas: more than these allow.
      EXPECT_EQ(run.errors.rfind("smr-batch: warning: the address space limit (ulimit -v) leaves "
                                 "room for 1 of ",
                                 0),
                0u)
          << megabytes << " MB: " << run.errors;
    }
    EXPECT_TRUE(run.errors.empty() ||
                (run.errors.find("(--threads sets the count)\n") != std::string::npos &&
                 run.errors.find('\n') == run.errors.size() - 1))
        << megabytes << " MB, at most the one warning: " << run.errors;
  }
}

// --group-by station holds the whole input: a run that runs out of memory
// says how many records it held and how much memory it had in use.
TEST(SmrBatchMemory, GroupingOutOfMemorySaysHowFarItGot) {
  const TempDir dir;
  dir.Write("in.dat", Stations(120000));
  dir.Write("y.csv", "older years\n");
  const ProcessResult run = RunBatch(
      dir, {"--quiet", "--group-by", "station", "--threads", "1", "--years", "y.csv", "in.dat"}, "",
      std::size_t{32} << 20);
  EXPECT_EQ(run.exitStatus, 1) << run.errors;
  const std::string told = "smr-batch: out of memory while reading the input, with ";
  EXPECT_EQ(run.errors.rfind(told, 0), 0u) << run.errors;
  // The count follows the opening words directly, and strtoull stops at the first character that
  // is not a digit.
  const std::size_t records = std::strtoull(run.errors.c_str() + told.size(), nullptr, 10);
  // The bounds show that memory ran out during the reading: well after the start, yet before all
  // 120000 records were held.
  EXPECT_GT(records, 1000u) << run.errors;
  EXPECT_LT(records, 120000u) << run.errors;
  EXPECT_NE(run.errors.find(" records held for --group-by station ("), std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find(" MiB in use at most; it holds the whole input until its end"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
  EXPECT_EQ(dir.Read("y.csv"), "older years\n");
}
#endif

TEST(SmrBatchMemory, ACsvRecordOfSeparatorsIsBoundedLikeAnyOther) {
  const std::string header =
      "station,year,latitude,t01,t02,t03,t04,t05,t06,t07,t08,t09,t10,t11,t12,p01,p02,p03,p04,"
      "p05,p06,p07,p08,p09,p10,p11,p12\n";
  const std::string row = "A,71,40,1,2,3,4,5,6,7,8,9,10,11,12,1,2,3,4,5,6,7,8,9,10,11,12\n";
  {
    // Three MiB of commas form one line of over three million empty fields. It is past the 1 MiB
    // bound although it carries no data at all.
    smr::input::ByteInput bytes(header + std::string(3 << 20, ',') + "\n" + row);
    smr::input::CsvReader reader(bytes);
    smr::input::CsvRow read;
    std::string reason;
    // The reader returns the header as a record like any other, so the long line is the second
    // call and the good row the third.
    ASSERT_EQ(reader.Next(read, reason), smr::ReadOutcome::Record);
    EXPECT_EQ(reader.Next(read, reason), smr::ReadOutcome::BadRecord);
    EXPECT_EQ(reason, "record longer than 1 MiB");
    // The same row object is used for each call. Had the fields been kept up to the bound, it
    // would still hold room for about a million of them.
    EXPECT_LT(read.fields.capacity(), 1000u);  // not kept for the rest of the input
    ASSERT_EQ(reader.Next(read, reason), smr::ReadOutcome::Record);
    // The rejected line is counted and skipped to its end, so the good row is number 3 and
    // complete: 3 leading fields and 2 times 12 months make 27.
    EXPECT_EQ(read.line, 3);
    EXPECT_EQ(read.fields.size(), 27u);
  }
  if (kSanitized) return;  // the limit below is for the normal build
  const TempDir dir;
  // Here the long line is the third, after the header and a good row. Its 30 MiB of commas would
  // need 480 MiB at even 16 bytes a field, more than the run is allowed, so it succeeds only if
  // the fields are not all stored.
  dir.Write("in.csv", header + row + std::string(30 << 20, ',') + "\n" + row);
  const ProcessResult run =
      RunBatch(dir, {"--threads", "1", "--years", "y.csv", "in.csv"}, "", std::size_t{300} << 20);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors.rfind("in.csv:3: record longer than 1 MiB\n", 0), 0u) << run.errors;
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.csv", "y.csv"}));
}

TEST(SmrBatchInput, AClassicLineFarLongerThanARecordIsToldOncePerFile) {
  std::string crOnly = Stations(40);  // 40 records, line ends of CR alone
  // Without a line feed the whole file is a single line, and only the record in its first 163
  // columns can be read; the rest is what the warning calls ignored.
  std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
  const std::string record = Stations(1);
  const std::string wide = record.substr(0, 163) + std::string(200, ' ') + "\n";
  struct Case {
    const char* name;
    std::string input;
    const char* warning;  // empty: none
  };
  // Twice the layout, 2 * 163 = 326 columns, is still accepted in silence, while 163 + 200 = 363
  // is told. The last case guards that edge.
  const Case kCases[] = {
      {"CR-only line ends", crOnly,
       "in.dat:1: warning: a line of more than 4096 columns, where a record has 163 (line ends "
       "of CR alone?); the columns after that are ignored\n"},
      {"two wide lines", wide + wide + record,
       "in.dat:1: warning: a line of 363 columns, where a record has 163 (line ends of CR "
       "alone?); the columns after that are ignored\n"},
      {"twice the layout exactly", record.substr(0, 163) + std::string(163, ' ') + "\n", ""},
  };
  for (const Case& c : kCases) {
    const TempDir dir;
    dir.Write("in.dat", c.input);
    const ProcessResult twice = RunBatch(dir, {"--quiet", "in.dat", "in.dat"});
    const std::string warning = c.warning;
    // The station goes on in the second file, so its years repeat: those
    // warnings are not the ones counted here.
    std::string wideLines;
    std::istringstream lines(twice.errors);
    for (std::string line; std::getline(lines, line);)
      if (line.find("warning: a line of") != std::string::npos) wideLines += line + "\n";
    // The run gets the same file twice, so one warning for each file makes two. The second case
    // has two wide lines in the file and still expects one each time; where no warning is due,
    // both sides are empty.
    EXPECT_EQ(wideLines, warning + warning) << c.name;  // once per file
    EXPECT_EQ(twice.exitStatus, 0) << c.name;
  }
}

TEST(SmrBatchMemory, AnExceptionOnAWorkerEndsTheRunWithAMessage) {
  // Collects the rows in memory. Write always succeeds, so a failed result cannot come from the
  // output.
  struct Sink : smr::io::OutputStream {
    bool Write(std::string_view bytes) override {
      text.append(bytes);
      return true;
    }
    const std::string& error() const override { return text; }
    std::string text;
  };
  // Station 5 fails with others before it, on one worker and on three; station 0 fails as the very
  // first, when no earlier row exists.
  struct Case {
    int threads;
    std::uint64_t throwingStation;  // its worker runs out of memory
    const char* message;
  };
  const Case kCases[] = {
      {1, 5, "out of memory while simulating a station"},
      {3, 5, "out of memory while simulating a station"},
      {3, 0, "out of memory while simulating a station"},
  };
  for (const Case& c : kCases) {
    const std::string records = Stations(20);
    // The function that opens an input ignores the name it is given and serves `records` from
    // memory, so no file is needed. It holds `records` by reference, which therefore has to
    // outlive `input`.
    smr::input::ClimateInput input({"in.dat"}, smr::input::InputFormat::Classic,
                                   [&](const std::string&, std::string&) {
                                     return std::make_unique<smr::input::ByteInput>(records);
                                   });
    const batch::StationWork work = [&](const batch::Station& station) {
      // Throwing by hand stands in for a failed allocation, so the case needs no memory limit and
      // also runs under the sanitizers. The station's sequence counts from 0 and so equals the
      // number in its name.
      if (station.sequence == c.throwingStation) throw std::bad_alloc();
      batch::StationOutput output;
      output.years = station.name + "\n";
      return output;
    };
    Sink sink;
    batch::PipelineOutputs outputs;
    outputs.tables = {{batch::OutputKind::Years, &sink}};
    std::ostringstream messages;
    batch::Reporter reporter(messages, false);
    batch::PipelineSettings settings;
    settings.threads = c.threads;
    settings.batchYears = 1;
    const batch::PipelineResult result =
        batch::RunPipeline(input, work, outputs, settings, reporter);
    EXPECT_EQ(result.status, batch::PipelineStatus::OutOfResources) << c.threads;
    EXPECT_EQ(result.message, c.message) << c.threads;
    // Only the failed station's row must be missing. How many of the other rows reached the table
    // is left open, as it may vary with the timing of the workers.
    EXPECT_EQ(sink.text.find("STATION " + std::to_string(c.throwingStation) + "\n"),
              std::string::npos)
        << c.threads;
  }
}

}  // namespace
