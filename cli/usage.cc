/*
 * Writes the two-line usage error and returns the status to exit with.
 */
#include "cli/usage.h"

namespace cli {

int UsageError(std::ostream& err, std::string_view program, std::string_view error) {
  err << program << ": " << error << "\nTry '" << program << " --help' for more information.\n";
  return 2;
}

}  // namespace cli
