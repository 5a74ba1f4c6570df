// What a program writes for a usage error.
#pragma once

#include <ostream>
#include <string_view>

namespace cli {

// "PROGRAM: ERROR" and the pointer to --help on `err`; gives the exit status
// of a usage error, 2.
int UsageError(std::ostream& err, std::string_view program, std::string_view error);

}  // namespace cli
