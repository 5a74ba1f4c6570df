/*
 * Turns a failure into a message on the error stream and the status to exit with, which Fail and
 * UsageError both take from ExitStatus.
 */
#include "cli/failure.h"

namespace cli {

int ExitStatus(FailureKind kind) {
  switch (kind) {
    case FailureKind::Usage:
    case FailureKind::RefusedInput:
      return 2;
    case FailureKind::File:
    case FailureKind::NothingUsable:
    case FailureKind::Resources:
      return 1;
  }
  // Reached only by a value that is none of the enumerators.
  return 1;
}

int Fail(std::ostream& err, std::string_view program, const Failure& failure) {
  err << program << ": " << failure.message << "\n";
  return ExitStatus(failure.kind);
}

int UsageError(std::ostream& err, std::string_view program, std::string_view error) {
  err << program << ": " << error << "\nTry '" << program << " --help' for more information.\n";
  return ExitStatus(FailureKind::Usage);
}

}  // namespace cli
