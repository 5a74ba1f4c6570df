// Fuzz target: the edit-list parser, and reads and writes that walk parsed
// lists. Input: an edit list, a newline, then one input line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/edit_list.h"
#include "records/fields.h"

namespace {

// Serves a text line by line to the record parser. It holds only a view, so the text must outlive
// it.
class Lines : public smr::records::LineSource {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  // Text after the last newline counts as a line even when empty: "a\n" yields "a" and then "",
  // and an empty text yields one empty line.
  bool NextLine(std::string& line) override {
    if (done_) return false;
    const auto end = text_.find('\n');
    line.assign(text_.substr(0, end));
    if (end == std::string_view::npos) {
      done_ = true;
    } else {
      text_.remove_prefix(end + 1);
    }
    return true;
  }

 private:
  std::string_view text_;
  // An empty `text_` cannot mark the end, because a trailing newline leaves one more empty line to
  // hand out.
  bool done_ = false;
};

}  // namespace

// Without a newline the whole input is the edit list and the records are read from an empty text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto split = bytes.find('\n');
  const std::string_view listText = bytes.substr(0, split);
  const std::string_view rest =
      split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
  const auto list = smr::records::EditList::Parse(listText);
  if (!list) return 0;

  // Write a mix of every item kind, then read the same kinds back from the input.
  const std::string text(rest.substr(0, 40));
  // Includes values that strain a field: a 64-bit integer beyond 32 bits, 1e30, a negative
  // fraction and an empty string. The result is dropped, since the target looks for crashes and
  // not for wrong text.
  const std::vector<smr::records::OutItem> out = {std::int32_t{-12345},
                                                  3.25f,
                                                  text,
                                                  true,
                                                  std::int16_t{7},
                                                  -0.04f,
                                                  std::int64_t{1} << 40,
                                                  1e30f,
                                                  std::string_view(),
                                                  false};
  (void)smr::records::FormatRecords(*list, out);

  std::string chars;
  std::int16_t i16 = 0;
  std::int32_t i32 = 0;
  float real = 0.0f;
  bool logical = false;
  // Eight items share five variables, so a later item may overwrite an earlier one; the values are
  // not looked at afterwards.
  const std::vector<smr::records::InItem> in = {
      smr::records::InItem::Chars(chars, 12), i16, i32, real, logical, i32, real,
      smr::records::InItem::Chars(chars, 3)};
  Lines lines(rest);
  (void)smr::records::ParseRecords(*list, lines, in);

  // The size is fixed at three before the call, whatever number of values the line holds.
  std::vector<float> values(3);
  (void)smr::records::ParseFreeFormReals(rest.substr(0, rest.find('\n')), values);
  return 0;
}
