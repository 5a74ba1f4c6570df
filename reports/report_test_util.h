// Helpers of the report tests: a printer whose bytes land in a string, scratch
// files loaded from the fixtures, and the expected files beside them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/edit_list.h"
#include "records/unit.h"

namespace reports::testing {

class StringSink : public smr::records::ByteSink {
 public:
  // Fails every Put after the first `okPuts` (never, by default).
  explicit StringSink(std::size_t okPuts = static_cast<std::size_t>(-1)) : okPuts_(okPuts) {}
  [[nodiscard]] bool Put(std::string_view bytes) override {
    if (puts_++ >= okPuts_) return false;
    bytes_.append(bytes);
    return true;
  }
  [[nodiscard]] bool Close() override { return true; }
  std::string Reason() const override { return "sink full"; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::size_t okPuts_;
  std::size_t puts_ = 0;
  std::string bytes_;
};

inline std::string TestdataPath(const std::string& name) {
  return std::string(SMR_REPORTS_TESTDATA) + "/" + name;
}

inline std::string ReadTestdata(const std::string& name) {
  std::ifstream in(TestdataPath(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing " << TestdataPath(name);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::vector<std::string> TestdataLines(const std::string& name) {
  std::istringstream in(ReadTestdata(name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A scratch file holding `lines` as its records, positioned at the first one.
inline void Load(smr::records::MemoryFile& file, const std::vector<std::string>& lines) {
  static const smr::records::EditList kLine("(A)");
  for (const std::string& line : lines) EXPECT_TRUE(file.Write(kLine, {line}).ok());
  file.Rewind();
}

// The printed lines of device bytes, carriage control removed: each record's
// text, a new page shown as a line "<page>".
inline std::vector<std::string> PrintedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind("\f\b \r", 0) == 0) {
      lines.push_back("<page>");
      line.erase(0, 4);
    }
    if (!line.empty() && line[0] == '\n') line.erase(0, 1);  // the blank line of "0"
    if (at != 0 || !line.empty()) lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

}  // namespace reports::testing
