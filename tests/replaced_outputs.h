// What every program's output safety promises of a file it replaces, as
// one table of cases that each program's tests run against it: a symlink is
// followed (a dangling one makes its target), the mode and the hard links
// stay, the owner stays (as root), and no temporary file is left.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/smr_process.h"

namespace testing_support {

// The names in a folder, hidden ones included, sorted.
std::vector<std::string> Names(const std::string& folder);
// Whether `path` itself (a link not followed) is of `type` (S_IFLNK, ...).
bool IsType(const std::string& path, mode_t type);

// Runs the program once for each case in a fresh folder that `prepare`
// fills with its inputs: `run` must write `output` (a name with an
// extension, in the folder) and succeed; `expected` is what a plain run
// writes there. A name the run adds beside its output (a sidecar) is one of
// `besides`; any other new name is a temporary left behind.
void ExpectReplacedOutputsKept(const std::string& output,
                               const std::function<void(const TempDir&)>& prepare,
                               const std::function<ProcessResult(const TempDir&)>& run,
                               const std::string& expected,
                               const std::vector<std::string>& besides = {});

}  // namespace testing_support
