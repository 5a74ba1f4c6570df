// An output of a run, as every output of smr-batch and smr-grid is: opened
// before the input is read, written while it is, finished once it has
// ended, and put in place only when every output of the run is finished and
// can still take its name, so that a failed run leaves every older file as
// it was. FinishAll and CommitAll are the one sequence that does so.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace smr::io {

class RunOutput {
 public:
  virtual ~RunOutput() = default;
  // Creates what the output is written into (a temporary file, a staging
  // folder); false with error().
  [[nodiscard]] virtual bool Open() = 0;
  // Completes and closes it once everything is written.
  [[nodiscard]] virtual bool Finish() = 0;
  // Whether the finished output can still take its name (its target is no
  // folder, its folder writable).
  [[nodiscard]] virtual bool CheckCommittable() = 0;
  // Puts the finished output in place; false after any failure.
  [[nodiscard]] virtual bool Commit() = 0;
  // What failed, naming the output: "cannot write PATH: reason".
  virtual const std::string& error() const = 0;
  // The name it was given ("-": standard output).
  virtual const std::string& path() const = 0;
  // Commit rewrites the target in place (a file with several links) rather
  // than renaming over it.
  virtual bool writesInPlace() const { return false; }
  // Commit copies the bytes to a pipe, a FIFO, a terminal or a device,
  // whose reader may keep it waiting as long as it likes.
  virtual bool commitsToStream() const { return false; }
  // Called before Open: a target written directly (standard output, a FIFO,
  // a device) is to get nothing before Commit, its bytes held until then.
  virtual void HoldUntilCommit() {}
  // Bytes already delivered to a target written directly (standard output,
  // a device), which a failed run cannot take back.
  virtual std::uint64_t bytesDelivered() const { return 0; }
};

// Finishes every output in order; the first that fails, or null.
[[nodiscard]] RunOutput* FinishAll(std::span<RunOutput* const> outputs);

// Checks that every finished output can take its name, and only then
// commits them: those copied to a stream first (a signal still ends the run
// while one waits on its reader, before anything is replaced); then, with
// SIGINT, SIGTERM and SIGHUP deferred until the last is done, those
// rewritten in place, so that a full disk shows while they are copied,
// before anything is renamed, and then the others, in order. The first that
// fails, or null. (The one window left: a commit that fails midway leaves
// the outputs committed before it new and the rest old.)
[[nodiscard]] RunOutput* CommitAll(std::span<RunOutput* const> outputs);

}  // namespace smr::io
