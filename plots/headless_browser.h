// Headless Chromium for the tests that look at the page and the pictures as
// a reader does: the browser runs in a private profile, on its own process
// group, and is killed if it outlives a time limit.
#pragma once

#include <string>
#include <vector>

#include "tests/smr_process.h"

namespace plots {

inline constexpr const char* kChromium = "/usr/bin/chromium";

struct BrowserRun {
  bool finished = false;  // false: killed at the time limit
  int exitStatus = -1;
  std::string output;  // standard output (the document with --dump-dom)
  std::string errors;  // standard error
};

// Runs Chromium headless on `url` with the `extra` switches, its profile,
// output and errors in `dir`.
BrowserRun RunChromium(const testing_support::TempDir& dir, const std::vector<std::string>& extra,
                       const std::string& url);

}  // namespace plots
