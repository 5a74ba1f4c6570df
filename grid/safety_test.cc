// smr-grid as a hostile tester runs it, with the cases of smr-batch's own:
// outputs that are devices, FIFOs, links or an input; runs that fail or are
// interrupted; too little memory. No run may lose or hide data. Each case
// runs the built program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "grid/test_rasters.h"
#include "tests/replaced_outputs.h"
#include "tests/smr_process.h"

namespace {

using testing_support::IsType;
using testing_support::Names;
using testing_support::ProcessResult;
using testing_support::TempDir;

std::string Program() { return testing_support::BuiltProgram("grid/smr-grid"); }

// The inputs go in front, so a test passes just its outputs and options, and its own arguments[1]
// is still the name after -o. Names are relative to the run's folder, which is why the expected
// messages hold no folder path.
ProcessResult RunGrid(const TempDir& dir, std::vector<std::string> arguments,
                      std::size_t addressSpaceBytes = 0) {
  const std::vector<std::string> inputs = {"-t", "t.tif", "-p", "p.tif", "--quiet"};
  arguments.insert(arguments.begin(), inputs.begin(), inputs.end());
  return testing_support::RunProgram(Program(), arguments, dir.path(), "", addressSpaceBytes);
}

// A climate pair t.tif, p.tif of width x height cells, one year.
void WriteClimate(const TempDir& dir, int width = 6, int height = 4) {
  grid_testing::RasterSpec raster;
  raster.width = width;
  raster.height = height;
  // The extent stays 60 by 100 units whatever the cell count: x from -30 to 30, y from 60 down to
  // -40. The default 6 x 4 grid has cells of 10 by 25.
  raster.geoTransform = std::array<double, 6>{-30.0, 60.0 / width, 0.0, 60.0, 0.0, -100.0 / height};
  std::vector<double> t, p;
  // Values are appended month by month, each month row by row, so the default grid gives 12 x 4 x
  // 6 = 288 values per raster.
  for (int m = 0; m < 12; ++m) {
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) {
        // The remainders repeat the pattern every 7 columns and 5 rows, so wide grids reuse the
        // same climates instead of running to extreme values.
        t.push_back(grid_testing::TestTemperature(c % 7, r % 5, 0, m));
        p.push_back(grid_testing::TestPrecipitation(c % 7, r % 5, 0, m));
      }
    }
  }
  grid_testing::WriteRaster(dir.File("t.tif"), raster, t);
  grid_testing::WriteRaster(dir.File("p.tif"), raster, p);
}

// Lets the cases list their names in any order before the comparison with the folder's names.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The files a run writes for `-o out.tif --summary s.csv`, from a plain run.
struct Reference {
  std::string raster, summary;
};
// The bytes are read into strings, so they outlive the temporary folder. EXPECT is used because
// ASSERT does not compile in a function that returns a value.
Reference ReferenceRun() {
  const TempDir dir;
  WriteClimate(dir);
  const ProcessResult run = RunGrid(dir, {"-o", "out.tif", "--summary", "s.csv"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  return {dir.Read("out.tif"), dir.Read("s.csv")};
}

// The bytes read from the FIFO must equal those a plain run puts in a regular file. The first case
// sends the summary to the FIFO and the second the raster.
TEST(SmrGridOutputs, AFifoIsWrittenDirectlyAndStaysAFifo) {
  const Reference reference = ReferenceRun();
  struct Case {
    const char* fifo;
    std::vector<std::string> arguments;
    std::string expected;
    std::vector<std::string> after;  // the folder's names after the run
  };
  const Case kCases[] = {
      {"s.fifo",
       {"-o", "out.tif", "--summary", "s.fifo"},
       reference.summary,
       {"out.qml", "out.tif", "out.tif.aux.xml", "out_temperature.qml", "p.tif", "s.fifo",
        "t.tif"}},
      // The raster alone: nothing is written beside a FIFO.
      {"out.fifo", {"-o", "out.fifo"}, reference.raster, {"out.fifo", "p.tif", "t.tif"}},
  };
  for (const Case& c : kCases) {
    const TempDir dir;
    WriteClimate(dir);
    ASSERT_EQ(::mkfifo(dir.File(c.fifo).c_str(), 0644), 0);
    // A reader that does not block the open, so that the run cannot hang.
    const int reader = ::open(dir.File(c.fifo).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // The outputs are small: the FIFO's buffer holds them until read.
    const ProcessResult run = RunGrid(dir, c.arguments);
    std::string got;
    char buffer[4096];
    // The program has ended by now, so with no writer left read returns 0 once the buffer is empty
    // and the loop stops.
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
      got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(reader);
    EXPECT_EQ(run.exitStatus, 0) << c.fifo << ": " << run.errors;
    // Compared inside EXPECT_TRUE so that a mismatch prints a size and not a whole binary raster.
    EXPECT_TRUE(got == c.expected) << c.fifo << ": " << got.size() << " bytes";
    EXPECT_TRUE(IsType(dir.File(c.fifo), S_IFIFO)) << c.fifo;
    EXPECT_EQ(Names(dir.path()), Sorted(c.after)) << c.fifo;
  }
}

// A null device must accept an output and a full one must fail the run with exit status 1. In both
// the node has to survive: a temporary file renamed onto it would turn it into a regular file.
TEST(SmrGridOutputs, ADeviceIsWrittenDirectlyAndStaysADevice) {
  struct Case {
    const char* name;
    unsigned minor;  // of the memory devices: 3 null, 7 full
    std::vector<std::string> arguments;
    int exitStatus;
    const char* message;
  };
  const Case kCases[] = {
      {"null", 3, {"-o", "null"}, 0, ""},
      {"null", 3, {"-o", "out.tif", "--palette", "null", "--summary", "s.csv"}, 0, ""},
      {"full", 7, {"-o", "full"}, 1, "smr-grid: cannot write full: No space left on device\n"},
      {"full",
       7,
       {"-o", "out.tif", "--summary", "full"},
       1,
       "smr-grid: cannot write full: No space left on device\n"},
  };
  for (const Case& c : kCases) {
    const TempDir dir;
    WriteClimate(dir);
    // Keeps what was made under the name, so that the check after the run can tell whether it is
    // still the same kind of device.
    const testing_support::DeviceKind kind =
        testing_support::MakeMemoryDevice(dir.File(c.name), c.minor);
    const ProcessResult run = RunGrid(dir, c.arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.arguments[1] << ": " << run.errors;
    EXPECT_EQ(run.errors, c.message) << c.arguments[1];
    EXPECT_TRUE(testing_support::IsMemoryDevice(dir.File(c.name), kind)) << c.name;
    // Nothing beside the device, and nothing of a failed run.
    std::vector<std::string> expected = {c.name, "p.tif", "t.tif"};
    // The five extra names are due when the raster itself is a regular file and the run succeeds.
    // With the palette sent to null they make eight names in all, with no sidecar for null. When
    // the summary goes to full, the raster must be missing too, as no output is put in place
    // unless all are complete.
    if (c.exitStatus == 0 && c.arguments[1] == "out.tif") {
      expected.insert(expected.end(),
                      {"s.csv", "out.qml", "out.tif", "out.tif.aux.xml", "out_temperature.qml"});
    }
    EXPECT_EQ(Names(dir.path()), Sorted(expected)) << c.arguments[1];
  }
}

// The shared helper is given the two steps as callbacks, making the inputs and running the grid,
// with the raster bytes of a plain run and the four names that run leaves for its raster.
TEST(SmrGridOutputs, LinksModesAndOwnersOfReplacedFilesAreKept) {
  testing_support::ExpectReplacedOutputsKept(
      "out.tif", [](const TempDir& d) { WriteClimate(d); },
      [](const TempDir& d) {
        return RunGrid(d, {"-o", "out.tif"});
      },
      ReferenceRun().raster, {"out.tif", "out.tif.aux.xml", "out.qml", "out_temperature.qml"});
}

// Outputs are compared by file identity, with the sidecars and styles
// written beside the rasters, before anything is written.
TEST(SmrGridOutputs, AnOutputThatIsAnInputOrAnotherOutputIsAUsageError) {
  struct Case {
    std::function<void(const TempDir&)> before;
    std::vector<std::string> arguments;
    const char* message;
  };
  // In the first three cases the clashing outputs do not exist yet, so the clash must be found
  // from their names and folders. The last two reach an existing input through a hard link and a
  // symbolic link.
  const Case kCases[] = {
      {[](const TempDir& d) { std::filesystem::create_directory(d.File("d")); },
       {"-o", "d/r.tif", "--png", "./d/r.tif"},
       "smr-grid: ./d/r.tif and d/r.tif are the same output file\n"},
      {[](const TempDir&) {},
       {"-o", "out.tif", "--palette", "pal.tif", "--summary", "pal.tif.aux.xml"},
       "smr-grid: pal.tif.aux.xml and pal.tif.aux.xml (the sidecar of pal.tif) are the same "
       "output file\n"},
      {[](const TempDir&) {},
       {"-o", "out.tif", "--bands", "--png", "./out_values.tif.aux.xml"},
       "smr-grid: ./out_values.tif.aux.xml and out_values.tif.aux.xml (the sidecar of "
       "out_values.tif) are the same output file\n"},
      {[](const TempDir& d) {
         // A hard link makes h.tif and p.tif one file under two names, which comparing the names
         // alone would not show. A failed ASSERT here leaves the lambda, not the test.
         ASSERT_EQ(::link(d.File("p.tif").c_str(), d.File("h.tif").c_str()), 0);
       },
       {"-o", "h.tif"},
       "smr-grid: h.tif is an output and also an input (p.tif)\n"},
      {[](const TempDir& d) { ASSERT_EQ(::symlink("t.tif", d.File("s.tif").c_str()), 0); },
       {"-o", "out.tif", "--palette", "s.tif"},
       "smr-grid: s.tif is an output and also an input (t.tif)\n"},
  };
  for (const Case& c : kCases) {
    const TempDir dir;
    WriteClimate(dir);
    c.before(dir);
    // Taken after the case's own preparation, so that its folder or link counts as already there.
    const std::vector<std::string> before = Names(dir.path());
    // An output that is a link to an input could change the input without changing any name, so
    // the contents are compared as well.
    const std::string t = dir.Read("t.tif"), p = dir.Read("p.tif");
    const ProcessResult run = RunGrid(dir, c.arguments);
    // Usage errors end with 2, unlike the 1 of a run that fails while writing.
    EXPECT_EQ(run.exitStatus, 2) << c.message;
    EXPECT_EQ(run.errors, c.message);
    EXPECT_EQ(Names(dir.path()), before) << c.message;
    EXPECT_TRUE(dir.Read("t.tif") == t && dir.Read("p.tif") == p) << c.message;
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The sanitizers reserve far more address space than the limit allows.
TEST(SmrGridMemory, TooLittleMemoryForTheThreadsMeansFewerOfThemWithOneWarning) {
  // The run is held to 1 GiB of address space while asking for 32 threads. It must still succeed,
  // with a single warning, and replace the older raster.
  const TempDir dir;
  WriteClimate(dir, 2048, 64);  // 32 strips of 2 rows
  dir.Write("out.tif", "older\n");
  const ProcessResult run =
      RunGrid(dir, {"-o", "out.tif", "--threads", "32"}, std::size_t{1} << 30);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_TRUE(
      run.errors.starts_with("smr-grid: warning: the memory for 32 threads' windows (about "))
      << run.errors;
  EXPECT_NE(run.errors.find(" MB) cannot be had; going on with "), std::string::npos) << run.errors;
  // The first line break must be the last character, which means exactly one line. Empty text
  // would also pass this comparison, but the prefix check above rules it out.
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
  EXPECT_NE(dir.Read("out.tif"), "older\n");
}
#endif

// Waits up to five seconds for `ready`.
bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 500; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Each signal gets a fresh folder with copies of one climate pair, made once because it is large.
// The run is interrupted while its temporaries exist, and the folder must then hold the same names
// and older contents as before.
TEST(SmrGridSignals, AnInterruptedRunRemovesItsTemporariesAndEndsByTheSignal) {
  const TempDir climate;
  WriteClimate(climate, 900, 500);  // a few seconds of work
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const TempDir dir;
    // The captured output goes to a folder of its own, so that it does not appear among the names
    // compared.
    const TempDir streams;
    for (const char* name : {"t.tif", "p.tif"}) {
      std::filesystem::copy_file(climate.File(name), dir.File(name));
    }
    for (const char* name : {"out.tif", "out.tif.aux.xml", "out.qml", "s.csv"}) {
      // These four outputs have an older file that must survive. Others, such as pal.tif, have
      // none and must not appear.
      dir.Write(name, "older\n");
    }
    const std::vector<std::string> before = Names(dir.path());
    testing_support::StartedProgram run(
        Program(),
        {"-t", "t.tif", "-p", "p.tif", "-o", "out.tif", "--bands", "--palette", "pal.tif",
         "--summary", "s.csv", "--threads", "3", "--quiet"},
        dir.path(), streams);
    const int pid = run.pid();
    // The rasters are made under temporary names before the first window.
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<std::string> names = Names(dir.path());
      return std::count_if(names.begin(), names.end(), [](const std::string& name) {
               // Three rasters are asked for: out.tif, the values raster that --bands adds, and
               // pal.tif. Signalling before all three have temporaries would leave part of the
               // clean-up untested.
               return name.find(".tmp") != std::string::npos;
             }) >= 3;
    })) << "the run made no temporary rasters";
    ASSERT_EQ(::kill(pid, signal), 0);
    // The expected statuses are 130 for SIGINT (2), 143 for SIGTERM (15) and 129 for SIGHUP (1).
    EXPECT_EQ(run.Wait(), 128 + signal) << strsignal(signal);
    EXPECT_EQ(Names(dir.path()), before) << strsignal(signal);
    for (const char* name : {"out.tif", "out.tif.aux.xml", "out.qml", "s.csv"}) {
      EXPECT_EQ(dir.Read(name), "older\n") << strsignal(signal) << " " << name;
    }
    EXPECT_EQ(streams.Read("err"), "") << strsignal(signal);
  }
}

}  // namespace
