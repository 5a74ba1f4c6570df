// Items and records: how the values of one statement are laid out in
// fixed-column records by an edit list, and read back from them. Pure text
// work, no files: the units of unit.h add line ends and carriage control.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/edit_list.h"
#include "smr/read_outcome.h"

namespace smr::records {

// One value written by a statement. Doubles are deliberately not accepted:
// the model's quantities are single precision.
class OutItem {
 public:
  enum class Kind : std::uint8_t { Chars, Integer, Real, Logical };
  OutItem(std::string_view chars) : kind_(Kind::Chars), chars_(chars) {}
  OutItem(const char* chars) : kind_(Kind::Chars), chars_(chars) {}
  OutItem(const std::string& chars) : kind_(Kind::Chars), chars_(chars) {}
  OutItem(std::int16_t value) : kind_(Kind::Integer), integer_(value) {}
  OutItem(std::int32_t value) : kind_(Kind::Integer), integer_(value) {}
  OutItem(std::int64_t value) : kind_(Kind::Integer), integer_(value) {}
  OutItem(float value) : kind_(Kind::Real), real_(value) {}
  OutItem(bool value) : kind_(Kind::Logical), logical_(value) {}

  Kind kind() const { return kind_; }
  std::string_view chars() const { return chars_; }
  std::int64_t integer() const { return integer_; }
  float real() const { return real_; }
  bool logical() const { return logical_; }

 private:
  Kind kind_;
  std::string_view chars_;
  std::int64_t integer_ = 0;
  float real_ = 0.0f;
  bool logical_ = false;
};

// One variable filled by a read statement. A character item has a fixed
// length (the A descriptor's rules depend on it); the string is resized to it.
class InItem {
 public:
  enum class Kind : std::uint8_t { Chars, Int16, Int32, Real, Logical };
  static InItem Chars(std::string& target, std::size_t length) { return InItem(target, length); }
  InItem(std::int16_t& target) : kind_(Kind::Int16), target_(&target) {}
  InItem(std::int32_t& target) : kind_(Kind::Int32), target_(&target) {}
  InItem(float& target) : kind_(Kind::Real), target_(&target) {}
  InItem(bool& target) : kind_(Kind::Logical), target_(&target) {}

  Kind kind() const { return kind_; }
  std::size_t length() const { return length_; }
  void* target() const { return target_; }

 private:
  InItem(std::string& target, std::size_t length)
      : kind_(Kind::Chars), target_(&target), length_(length) {}
  Kind kind_;
  void* target_;
  std::size_t length_ = 0;
};

// The records that one write statement produces. Each record holds the text
// exactly as laid out, its first character included (on a device that is the
// carriage-control character). An empty record is the empty string.
struct FormattedRecords {
  std::vector<std::string> records;
  bool leftOpen = false;  // processing stopped at a backslash
};

// Lays out `items` by `list`: processing stops when the items are used up,
// at the next data descriptor, a backslash or the end of the list.
FormattedRecords FormatRecords(const EditList& list, std::span<const OutItem> items);

// Supplies the lines of a read statement: one for its first record and one
// more for every '/'. Returns false at the end of the input.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual bool NextLine(std::string& line) = 0;
};

// A source of exactly one line, for reading a record that is already in hand.
class SingleLine : public LineSource {
 public:
  explicit SingleLine(std::string_view line) : line_(line) {}
  bool NextLine(std::string& line) override {
    if (used_) return false;
    used_ = true;
    line.assign(line_);
    return true;
  }

 private:
  std::string_view line_;
  bool used_ = false;
};

// Reads `items` from lines of `source` by `list`. Error: a field its
// descriptor cannot read; End: no line for the first record (a '/' that
// meets the end reads blanks). Items before a failed field may have been set.
smr::ReadOutcome ParseRecords(const EditList& list, LineSource& source,
                              std::span<const InItem> items);

// Single fields, exposed for tests and for the readers that need them alone.
std::string FormatInteger(std::int64_t value, std::int32_t width);
std::string FormatFixed(float value, std::int32_t width, std::int32_t decimals);

// The free-form read of reals: values separated by commas, blanks around a
// value ignored, the first values.size() used and further ones ignored.
// False when fewer values are present, one is empty or one is not a number
// (optional sign, digits with an optional point, at least one digit, an
// optional E or D exponent). Numbers are rounded correctly to single precision.
bool ParseFreeFormReals(std::string_view line, std::span<float> values);

}  // namespace smr::records
