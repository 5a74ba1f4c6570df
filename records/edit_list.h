// Edit lists: the text that describes how one read or write statement turns
// items into fixed-column records and back, for example
// "(A16,A4,2I2,A1,2I2,A1,25F5.1,2I3,2A1)". An edit list is parsed once into a
// flat descriptor program (repeat counts and parenthesised groups expanded)
// that the statements of unit.h walk against their items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smr::records {

enum class DescriptorKind : std::uint8_t {
  Chars,       // Aw, or A (width -1: the item's own length)
  Integer,     // Iw
  Fixed,       // Fw.d
  Logical,     // Lw
  Skip,        // nX: n blanks on output, n columns skipped on input
  Text,        // 'text': written unchanged, ignored on input
  NextRecord,  // /
  LeaveOpen,   // backslash: the line is left open when processing stops here
  BlankNull,   // BN: blanks in numeric input fields are ignored from here on
};

struct Descriptor {
  DescriptorKind kind = DescriptorKind::Text;
  std::int32_t width = 0;     // field width; -1 for a bare A; the count for nX
  std::int32_t decimals = 0;  // d of Fw.d
  std::string text;           // the text of 'text'
};

class EditList {
 public:
  // Parses an edit list. Returns nothing when the text is malformed, has a
  // width or count above kMaxWidth, nests groups deeper than kMaxDepth, or
  // would expand to more than kMaxDescriptors descriptors or kMaxColumns
  // columns (widths, skips and text lengths summed). Blanks between
  // descriptors are allowed; '' inside a text stands for one quote; a bare X
  // is one column; "/" and backslash need no commas around them and "/" may
  // carry a repeat count. Letters may be of either case.
  static std::optional<EditList> Parse(std::string_view text);

  // For the lists written in the code: a malformed list is a programming
  // error and aborts with a message naming the list.
  explicit EditList(std::string_view text);

  const std::vector<Descriptor>& program() const { return program_; }
  const std::string& source() const { return source_; }

  static constexpr std::size_t kMaxDescriptors = 100000;
  static constexpr std::int32_t kMaxWidth = 100000;  // also caps repeat counts
  static constexpr std::size_t kMaxColumns = std::size_t{1} << 22;
  static constexpr int kMaxDepth = 32;  // nesting of parenthesised groups

 private:
  EditList() = default;
  std::vector<Descriptor> program_;
  std::string source_;
};

}  // namespace smr::records
