#include "io/run_output.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "io/output_file.h"
#include "io/temporaries.h"
#include "tests/smr_process.h"

namespace smr::io {
namespace {

// An output whose Commit does what the case asks (a signal sent, say) and
// records that it ran.
class Probe : public RunOutput {
 public:
  Probe(std::string name, std::function<void()> onCommit, bool inPlace = false, bool stream = false)
      : name_(std::move(name)),
        onCommit_(std::move(onCommit)),
        inPlace_(inPlace),
        stream_(stream) {}
  bool Open() override { return true; }
  bool Finish() override { return true; }
  bool CheckCommittable() override { return true; }
  bool Commit() override {
    order += name_;
    if (onCommit_) onCommit_();
    return true;
  }
  const std::string& error() const override { return name_; }
  const std::string& path() const override { return name_; }
  bool writesInPlace() const override { return inPlace_; }
  bool commitsToStream() const override { return stream_; }

  static std::string order;  // of the probes' commits

 private:
  std::string name_;
  std::function<void()> onCommit_;
  bool inPlace_;
  bool stream_;
};
std::string Probe::order;

TEST(CommitAll, CommitsStreamsThenFilesRewrittenInPlaceThenTheRenamedOnes) {
  Probe renamed("r", nullptr), inPlace("i", nullptr, true), stream("s", nullptr, false, true);
  Probe::order.clear();
  RunOutput* const outputs[] = {&renamed, &inPlace, &stream};
  EXPECT_EQ(CommitAll(outputs), nullptr);
  EXPECT_EQ(Probe::order, "sir");
}

// A signal that comes while the outputs are being renamed waits for the
// last rename: every output is new, no temporary is left, and the run then
// ends by that signal. One that comes while a stream takes its bytes ends
// the run there, before any file is replaced. The signal reaches the
// committing thread, or another thread that does not block it.
TEST(CommitAll, ASignalDuringTheRenamesWaitsForTheLast) {
  struct Case {
    int signal;
    bool otherThread;
    bool duringStream;  // sent while a stream output commits
  };
  const Case kCases[] = {
      {SIGTERM, false, false}, {SIGINT, false, false}, {SIGHUP, false, false},
      {SIGTERM, true, false},  {SIGINT, true, false},  {SIGHUP, true, false},
      {SIGTERM, false, true},  {SIGTERM, true, true},
  };
  for (const Case& c : kCases) {
    const std::string what = std::string(strsignal(c.signal)) +
                             (c.otherThread ? ", to another thread" : "") +
                             (c.duringStream ? ", while a stream commits" : "");
    testing_support::TempDir dir;
    for (const char* name : {"a.csv", "b.csv", "c.csv"}) dir.Write(name, "old\n");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RemoveTemporariesOnSignals();
      std::atomic<bool> done{false};
      // Started before anything is deferred: it leaves the signals unblocked.
      std::thread bystander([&done] {
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
      const pthread_t other = bystander.native_handle();
      const auto send = [&] {
        if (c.otherThread) {
          ::pthread_kill(other, c.signal);
        } else {
          ::raise(c.signal);
        }
        // Time for a handler on the other thread to have run.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      };
      std::vector<std::unique_ptr<OutputFile>> files;
      for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
        files.push_back(std::make_unique<OutputFile>(dir.File(name)));
        if (!files.back()->Open() || !files.back()->Write("new\n")) ::_exit(10);
      }
      Probe signalling("p", send, false, c.duringStream);
      RunOutput* const outputs[] = {files[0].get(), &signalling, files[1].get(), files[2].get()};
      if (FinishAll(outputs) != nullptr) ::_exit(11);
      const bool committed = CommitAll(outputs) == nullptr;
      done = true;
      bystander.join();
      ::_exit(committed ? 0 : 12);  // not reached when the signal acts
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << what << ": exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal) << what;
    const std::string expected = c.duringStream ? "old\n" : "new\n";
    for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
      EXPECT_EQ(dir.Read(name), expected) << what << ": " << name;
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++files;
    }
    EXPECT_EQ(files, 3u) << what << ": a temporary file is left";
  }
}

}  // namespace
}  // namespace smr::io
