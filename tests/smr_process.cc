/*
 * Starts programs by fork and exec, collects their exit status and output, and builds the folders,
 * climate records and devices that tests give them. StartProgram and WaitProgram do the process
 * work: RunProgram joins them into one blocking call that passes the streams through files, while
 * StartedProgram lets the test act between the two. Stream descriptors are opened close-on-exec,
 * so the program keeps only the copies made as 0, 1 and 2. Setup failures in the parent mostly
 * throw, but those in the child can only show as exit status 127.
 */
#include "tests/smr_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  // mkdtemp overwrites the six X's in place, so it needs this writable string, which afterwards
  // holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "smr-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary);
  out << bytes;
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(File(name)); }

bool TempDir::Exists(const std::string& name) const {
  // symlink_status does not follow the last link, so a dangling symlink counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(File(name)));
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, just as an empty file does; a test that
  // cares must check for it.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The build passes both folders in; the environment may point elsewhere.
static std::string Folder(const char* variable, const char* built) {
  const char* base = std::getenv(variable);
  return base != nullptr ? base : built;
}

std::string BuiltProgram(const std::string& name) {
  return Folder("SMR_BINARY_DIR", SMR_BINARY_DIR) + "/" + name;
}
std::string SourceFile(const std::string& relative) {
  return Folder("SMR_SOURCE_DIR", SMR_SOURCE_DIR) + "/" + relative;
}

int StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& dir, int in, int out, int err, std::size_t addressSpaceBytes) {
  // Built before the fork so that the child need not allocate memory, which can hang if another
  // thread held the allocator's lock. execv wants non-const pointers but leaves the strings
  // unchanged, and the list must end in a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Changing folder first means that a relative `program` is looked up from `dir`. _exit skips
    // the exit handlers and stream buffers copied from the test process, which would otherwise run
    // or be flushed twice.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    // An ignored signal stays ignored across exec, so a test runner that ignores one would
    // otherwise change how the program reacts to it.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
    if (addressSpaceBytes > 0) {
      // Soft and hard limit are equal, so an unprivileged program cannot raise its own limit
      // again.
      const rlimit limit{addressSpaceBytes, addressSpaceBytes};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

int WaitProgram(int pid) {
  int status = 0;
  // A signal handled in the test process can interrupt the wait, which is then repeated; any other
  // error gives -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // An exit with 3 gives 3, while a death by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

StartedProgram::StartedProgram(const std::string& program,
                               const std::vector<std::string>& arguments, const std::string& dir,
                               const TempDir& streams) {
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::open(streams.File("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int err = ::open(streams.File("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  pid_ = StartProgram(program, arguments, dir, in, out, err);
  ::close(in);
  ::close(out);
  ::close(err);
}

StartedProgram::~StartedProgram() {
  // The check on pid_ matters because kill with -1 would signal every process it may reach. A
  // child that has ended but was not reaped still accepts the signal, so it is reaped here too.
  if (!reaped_ && pid_ > 0 && ::kill(pid_, SIGKILL) == 0) WaitProgram(pid_);
}

int StartedProgram::Wait() {
  // Once reaped, the process number may be given to another process, so the destructor must no
  // longer signal it.
  reaped_ = true;
  return WaitProgram(pid_);
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& dir, const std::string& input,
                         std::size_t addressSpaceBytes) {
  // Files rather than pipes carry the streams, so a program with much output cannot block on a
  // full pipe while the parent waits.
  const std::string in = dir + "/.stdin", out = dir + "/.stdout", err = dir + "/.stderr";
  {
    // The inner block closes the stream, which puts all the input on disk before it is opened for
    // reading.
    std::ofstream stdinFile(in, std::ios::binary);
    stdinFile << input;
  }
  const int fdIn = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fdIn < 0 || fdOut < 0 || fdErr < 0) throw std::runtime_error("cannot open the streams");
  const int pid = StartProgram(program, arguments, dir, fdIn, fdOut, fdErr, addressSpaceBytes);
  ::close(fdIn);
  ::close(fdOut);
  ::close(fdErr);
  ProcessResult result;
  result.exitStatus = WaitProgram(pid);
  result.output = ReadFile(out);
  result.errors = ReadFile(err);
  // Removed so that a listing of `dir` after the run does not show the helper's own files.
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(err.c_str());
  return result;
}

ProcessResult RunSmr(const TempDir& dir, const std::string& input) {
  return RunProgram(BuiltProgram("smr"), {}, dir.path(), input);
}

static std::string F51(float value) {
  char text[32];
  // Five is a minimum width: -5 gives " -5.0", but 1000 gives six characters and would shift every
  // later column.
  std::snprintf(text, sizeof text, "%5.1f", static_cast<double>(value));
  return text;
}

std::string ClimateRecord(const std::string& name, int latitudeDegrees, int latitudeMinutes,
                          char hemisphere, const std::vector<float>& precipitation,
                          const std::vector<float>& temperature, int year, char units) {
  char head[64];
  // The name is padded or cut to 16 characters. The head takes 35 columns, twelve values in each
  // vector add 60 and 60, and the tail 8, which makes 163; the vector lengths are not checked.
  std::snprintf(head, sizeof head, "%-16.16s%-4.4s%2d%2d%c%2d%2d%c%s", name.c_str(), "TST1",
                latitudeDegrees, latitudeMinutes, hemisphere, 0, 0, 'E', F51(100.0f).c_str());
  std::string line = head;
  for (float p : precipitation) line += F51(p);
  for (float t : temperature) line += F51(t);
  char tail[16];
  std::snprintf(tail, sizeof tail, "%3d%3d%c ", year, 0, units);
  line += tail;
  return line;
}

DeviceKind MakeMemoryDevice(const std::string& path, unsigned minor) {
  // EPERM means that this user may not create device nodes, and leads to the link; any other error
  // throws. The link exists only for minors 3 and 7.
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return DeviceKind::Node;
  if (errno != EPERM) throw std::runtime_error("cannot make the device " + path);
  const std::string system = minor == 3 ? "/dev/null" : minor == 7 ? "/dev/full" : "";
  if (system.empty() || ::symlink(system.c_str(), path.c_str()) != 0)
    throw std::runtime_error("cannot link " + path + " to a memory device");
  return DeviceKind::Link;
}

bool IsMemoryDevice(const std::string& path, DeviceKind kind) {
  struct stat own {};
  struct stat target {};
  // lstat sees the entry itself and stat what it leads to, so a regular file put in place of the
  // node or link gives false, as does a link whose target is gone.
  if (::lstat(path.c_str(), &own) != 0 || ::stat(path.c_str(), &target) != 0) return false;
  const mode_t ownType = kind == DeviceKind::Node ? S_IFCHR : S_IFLNK;
  return (own.st_mode & S_IFMT) == ownType && S_ISCHR(target.st_mode);
}

bool ExtrasLeftOut() {
  const char* extra = std::getenv("SMR_SETUP_EXTRA");
  // Only the exact text "0" counts; an unset variable or any other value gives false.
  return extra != nullptr && std::string(extra) == "0";
}

}  // namespace testing_support
