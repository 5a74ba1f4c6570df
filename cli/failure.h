// How a command-line program fails: every failure has a kind, and the
// layers below the program only say which kind and what is wrong (naming
// the file). The exit status is chosen from the kind at the top of each
// program, and nowhere else, so that smr-batch and smr-grid give their
// callers the statuses their READMEs list.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace cli {

enum class FailureKind : std::uint8_t {
  Usage,          // the command line: an option, an output that is an input
  RefusedInput,   // input that does not fit: a CSV header without its columns, a wrong band
                  // count, rasters that differ, with --strict a bad record
  File,           // a file that cannot be opened, read or written
  NothingUsable,  // not one record the model could use
  Resources,      // no thread or memory to be had
};

struct Failure {
  FailureKind kind = FailureKind::File;
  std::string message;  // names the file and what is wrong with it

  static Failure Usage(std::string message) { return {FailureKind::Usage, std::move(message)}; }
  static Failure RefusedInput(std::string message) {
    return {FailureKind::RefusedInput, std::move(message)};
  }
  static Failure File(std::string message) { return {FailureKind::File, std::move(message)}; }
  static Failure NothingUsable(std::string message) {
    return {FailureKind::NothingUsable, std::move(message)};
  }
  static Failure Resources(std::string message) {
    return {FailureKind::Resources, std::move(message)};
  }
};

// The exit status of a run that failed so: 2 for usage and refused input,
// 1 for the others. (A run that succeeds exits with 0.)
int ExitStatus(FailureKind kind);

// "PROGRAM: MESSAGE" on `err`; gives the failure's exit status.
int Fail(std::ostream& err, std::string_view program, const Failure& failure);

// "PROGRAM: ERROR" and the pointer to --help on `err`, for an error of the
// command line's own; gives the exit status of a usage error.
int UsageError(std::ostream& err, std::string_view program, std::string_view error);

}  // namespace cli
