// Runs the built programs as processes in private temporary folders, for the
// end-to-end tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

// A temporary folder, removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

struct ProcessResult {
  int exitStatus = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// The path of a built program, from SMR_BINARY_DIR.
std::string BuiltProgram(const std::string& name);
// A file of the source tree, from SMR_SOURCE_DIR.
std::string SourceFile(const std::string& relative);
std::string ReadFile(const std::string& path);

// Runs `program` with `arguments` in `dir`, standard input from `input`;
// with `addressSpaceBytes`, under that limit on its address space (ulimit -v).
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& dir, const std::string& input,
                         std::size_t addressSpaceBytes = 0);

// Starts `program` in `dir` with the descriptors `in`, `out` and `err` as its
// standard streams (the caller closes its own copies), SIGINT, SIGTERM and
// SIGHUP at their default actions, and the address space limit when not 0.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& dir, int in, int out, int err,
                 std::size_t addressSpaceBytes = 0);
// Waits for a started program: its exit status, or 128 + the signal that
// ended it.
int WaitProgram(int pid);

// A program started in `dir` as StartProgram starts it, standard input from
// /dev/null, standard output and error into the files "out" and "err" of
// `streams`; killed and reaped when it goes out of scope unless Wait reaped
// it, so that a failed assertion leaves no run behind.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& dir, const TempDir& streams);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  int pid() const { return pid_; }
  // As WaitProgram.
  int Wait();

 private:
  int pid_ = -1;
  bool reaped_ = false;
};

// A character device at `path` for the memory device /dev/null (minor 3) or
// /dev/full (minor 7): a node of its own where this user may make one (root),
// otherwise a symbolic link to the system's, which a user who is not root
// cannot replace. Either way the tests see a device that must stay one.
enum class DeviceKind { Node, Link };
DeviceKind MakeMemoryDevice(const std::string& path, unsigned minor);
// True while `path` is what MakeMemoryDevice made there: still the node, or
// still the link, leading to a character device.
bool IsMemoryDevice(const std::string& path, DeviceKind kind);

// True when the user left the test extras out by name (SMR_SETUP_EXTRA=0):
// only then may a test that needs one of them report itself skipped.
bool ExtrasLeftOut();

// Runs smr in `dir` with the dialogue answers `input`.
ProcessResult RunSmr(const TempDir& dir, const std::string& input);

// One climate record line in the 163-column layout (no line end).
std::string ClimateRecord(const std::string& name, int latitudeDegrees, int latitudeMinutes,
                          char hemisphere, const std::vector<float>& precipitation,
                          const std::vector<float>& temperature, int year, char units = 'M');

}  // namespace testing_support
