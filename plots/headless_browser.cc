/*
 * Runs Chromium as a child process in its own process group and waits for it by polling against a
 * deadline. The child sends its output to files in the caller's directory, and the parent reads
 * them back once the browser has ended or been killed. Because nothing goes through a pipe, the
 * parent can sleep between polls without the browser blocking on a full one.
 */
#include "plots/headless_browser.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace plots {
namespace {

constexpr auto kBrowserTimeLimit = std::chrono::seconds(90);

}  // namespace

BrowserRun RunChromium(const testing_support::TempDir& dir, const std::vector<std::string>& extra,
                       const std::string& url) {
  std::vector<std::string> arguments = {kChromium,
                                        "--headless",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--user-data-dir=" + dir.File("profile")};
  if (::geteuid() == 0) arguments.push_back("--no-sandbox");  // the sandbox refuses root
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back(url);
  const std::string out = dir.File("browser.out"), err = dir.File("browser.err");
  const pid_t pid = ::fork();
  // The default result reads like a timeout: finished is false and exitStatus is -1, but both
  // texts are empty.
  if (pid < 0) return {};
  // Parent and child both call setpgid, so the group exists whichever runs first; the later
  // kill(-pid) depends on it.
  if (pid == 0) {
    ::setpgid(0, 0);
    const int fdIn = ::open("/dev/null", O_RDONLY);
    const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Seen by the parent as a finished run with exit status 127, the same as when execv fails.
    if (fdIn < 0 || fdOut < 0 || fdErr < 0) ::_exit(127);
    ::dup2(fdIn, 0);
    ::dup2(fdOut, 1);
    ::dup2(fdErr, 2);
    // These pointers borrow from the strings in arguments, which must stay unchanged until execv;
    // the list has to end in a null pointer.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(kChromium, argv.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  BrowserRun run;
  const auto deadline = std::chrono::steady_clock::now() + kBrowserTimeLimit;
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      run.finished = true;
      // A death by signal is reported as in a shell: signal 11 gives 139.
      run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // finished stays false and exitStatus stays -1, whatever status the killed browser left.
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(-pid, SIGKILL);  // helpers the browser may have left in its group
  run.output = testing_support::ReadFile(out);
  run.errors = testing_support::ReadFile(err);
  return run;
}

}  // namespace plots
