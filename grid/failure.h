// What stops a run: the message for standard error and the exit status
// (1 a file that cannot be read or written, 2 bad usage or input that does
// not fit: a band count, grids that differ, an output that is an input).
#pragma once

#include <optional>
#include <string>

namespace grid {

struct Failure {
  int exitStatus = 1;
  std::string message;  // names the file and what is wrong with it
};

using MaybeFailure = std::optional<Failure>;

inline Failure FileFailure(std::string message) { return {1, std::move(message)}; }
inline Failure InputFailure(std::string message) { return {2, std::move(message)}; }

}  // namespace grid
