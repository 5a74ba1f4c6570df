// The front ends the README promises are all in this build, or were left out
// by name: a configure that quietly drops one fails here, not in a user's
// hands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/smr_process.h"

namespace {

// The tokens of the README's marked list: each item's first `code`.
std::vector<std::string> PromisedFrontEnds(const std::string& readme) {
  const std::string begin = "<!-- front ends -->";
  const std::string end = "<!-- end -->";
  const std::size_t from = readme.find(begin);
  const std::size_t to = readme.find(end, from == std::string::npos ? 0 : from);
  EXPECT_NE(from, std::string::npos) << "README.md has no '" << begin << "' block";
  EXPECT_NE(to, std::string::npos) << "README.md's front-end block has no '" << end << "'";
  std::vector<std::string> tokens;
  if (from == std::string::npos || to == std::string::npos) return tokens;
  std::istringstream block(readme.substr(from + begin.size(), to - from - begin.size()));
  for (std::string line; std::getline(block, line);) {
    if (!line.starts_with("- `")) continue;
    const std::size_t close = line.find('`', 3);
    EXPECT_NE(close, std::string::npos) << line;
    if (close != std::string::npos) tokens.push_back(line.substr(3, close - 3));
  }
  return tokens;
}

struct Part {
  std::string status;  // built, off, missing or n/a
  std::string detail;  // the built file, the option, the packages or the reason
};

std::map<std::string, Part> BuildRecord(const std::string& text) {
  std::map<std::string, Part> parts;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t a = line.find('\t');
    const std::size_t b = line.find('\t', a + 1);
    EXPECT_NE(b, std::string::npos) << "smr-build.txt: " << line;
    if (b == std::string::npos) continue;
    parts[line.substr(0, a)] = {line.substr(a + 1, b - a - 1), line.substr(b + 1)};
  }
  return parts;
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

TEST(FrontEnds, EveryPromisedOneIsBuiltOrLeftOutByName) {
  const std::vector<std::string> promised =
      PromisedFrontEnds(testing_support::ReadFile(testing_support::SourceFile("README.md")));
  ASSERT_GE(promised.size(), 4u) << "README.md's front-end block lists too few front ends";
  const std::string binary = std::getenv("SMR_BINARY_DIR") ? std::getenv("SMR_BINARY_DIR") : "";
  ASSERT_FALSE(binary.empty()) << "SMR_BINARY_DIR is not set";
  const std::map<std::string, Part> parts =
      BuildRecord(testing_support::ReadFile(binary + "/smr-build.txt"));
  for (const std::string& token : promised) {
    const auto found = parts.find(token);
    if (found == parts.end()) {
      ADD_FAILURE() << "the README promises '" << token << "', which the build does not know";
      continue;
    }
    const Part& part = found->second;
    if (part.status == "built") {
      EXPECT_TRUE(IsFile(part.detail)) << token << ": " << part.detail << " was not built";
    } else if (part.status == "missing") {
      ADD_FAILURE() << token << " is not built: it needs the Debian packages " << part.detail;
    } else {
      EXPECT_TRUE(part.status == "off" || part.status == "n/a") << token << ": " << part.status;
      std::cout << token << ": left out (" << part.detail << ")\n";
    }
  }
  // A front end the build makes is one the README tells users of.
  for (const auto& [token, part] : parts) {
    if (token == "tests" || token == "benchmarks") continue;
    EXPECT_NE(std::find(promised.begin(), promised.end(), token), promised.end())
        << "the build makes '" << token << "', which README.md's front-end block does not list";
  }
}

}  // namespace
