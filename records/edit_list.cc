/*
 * Turns the text of a Fortran-style edit list, such as (I3,1X,F6.2), into a flat program of
 * descriptors. EditList::Parse hands the text to a Parser, whose ParseGroupBody and ParseItem call
 * each other for nested groups, expanding repeat counts as they go. Append and AppendRepeated are
 * where descriptors are added, and they enforce the caps on descriptors and columns. A failure at
 * any depth makes the whole parse fail, so a partly filled program is never returned.
 */
#include "records/edit_list.h"

#include <cstdio>
#include <cstdlib>

namespace smr::records {
namespace {

// Columns a descriptor can take in a record; the sum over the expanded
// program is capped so that no list, however nested, makes a record huge.
std::uint64_t ColumnCost(const Descriptor& d) {
  // Chars without a width carries -1 and counts as 0 columns, since the list itself doesn't fix
  // its size. Descriptors that cost nothing are still bounded by the cap on their number.
  switch (d.kind) {
    case DescriptorKind::Chars:
      return d.width < 0 ? 0 : static_cast<std::uint64_t>(d.width);
    case DescriptorKind::Integer:
    case DescriptorKind::Fixed:
    case DescriptorKind::Logical:
    case DescriptorKind::Skip:
      return static_cast<std::uint64_t>(d.width);
    case DescriptorKind::Text:
      return d.text.size();
    case DescriptorKind::NextRecord:
    case DescriptorKind::LeaveOpen:
    case DescriptorKind::BlankNull:
      return 0;
  }
  return 0;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Recursive descent over the text. Every failure returns false at once; the
// caps are checked before anything is copied, so no input can make the
// expansion run away.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Blanks may surround the outer parentheses, but other text after the closing one is refused.
  bool ParseWhole(std::vector<Descriptor>& program) {
    SkipBlanks();
    if (!Take('(')) return false;
    std::uint64_t columns = 0;
    if (!ParseGroupBody(program, columns, 1)) return false;
    SkipBlanks();
    return pos_ == text_.size();
  }

 private:
  // What came just before the current position in the group, which decides whether a comma or a
  // new item may follow.
  enum class Previous { Start, Item, Comma, Slash };

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool Take(char c) {
    if (AtEnd() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // An unsigned number of at most kMaxWidth; -1 when absent, -2 when too big.
  std::int32_t Number() {
    SkipBlanks();
    if (!IsDigit(Peek())) return -1;
    std::int32_t value = 0;
    while (IsDigit(Peek())) {
      value = value * 10 + (Peek() - '0');
      ++pos_;
      // Checking after each digit keeps `value` within the cap before the next multiplication, so
      // a long run of digits can't overflow it.
      if (value > EditList::kMaxWidth) return -2;
    }
    return value;
  }

  // A width of at least `minimum`.
  bool Width(std::int32_t minimum, std::int32_t& width) {
    // Number's -1 and -2 are both below the minimums used here, 0 and 1, so an absent or oversized
    // number fails the same test.
    width = Number();
    return width >= minimum;
  }

  static bool Append(std::vector<Descriptor>& out, std::uint64_t& columns, Descriptor d) {
    // The sum is raised before the check; that is harmless because a refusal ends the whole parse.
    columns += ColumnCost(d);
    if (out.size() + 1 > EditList::kMaxDescriptors || columns > EditList::kMaxColumns) return false;
    out.push_back(std::move(d));
    return true;
  }

  // Appends `count` copies of `part` (whose column sum is `partColumns`).
  static bool AppendRepeated(std::vector<Descriptor>& out, std::uint64_t& columns,
                             const std::vector<Descriptor>& part, std::uint64_t partColumns,
                             std::int32_t count) {
    const auto n = static_cast<std::uint64_t>(count);
    // Both totals are worked out before the first copy. For 2(I3,1X) the part has 2 descriptors
    // and 4 columns, so the two copies add 4 descriptors and 8 columns.
    if (out.size() + part.size() * n > EditList::kMaxDescriptors) return false;
    if (columns + partColumns * n > EditList::kMaxColumns) return false;
    for (std::uint64_t i = 0; i < n; ++i) out.insert(out.end(), part.begin(), part.end());
    columns += partColumns * n;
    return true;
  }

  // The items of a group up to and including its closing parenthesis.
  bool ParseGroupBody(std::vector<Descriptor>& out, std::uint64_t& columns, int depth) {
    // Bounds the recursion, and with it the stack that nested parentheses can use.
    if (depth > EditList::kMaxDepth) return false;
    Previous previous = Previous::Start;
    while (true) {
      SkipBlanks();
      if (AtEnd()) return false;
      const char c = Peek();
      if (c == ')') {
        ++pos_;
        // A comma must be followed by something, so (I3,) fails, while the empty group () is
        // accepted.
        return previous != Previous::Comma;
      }
      if (c == ',') {
        // Refuses a comma at the start of a group or straight after another comma.
        if (previous != Previous::Item && previous != Previous::Slash) return false;
        ++pos_;
        previous = Previous::Comma;
        continue;
      }
      if (c == '\\') {
        ++pos_;
        if (!Append(out, columns, Descriptor{DescriptorKind::LeaveOpen, 0, 0, {}})) return false;
        previous = Previous::Slash;
        continue;
      }
      const std::int32_t count = Number();
      // An absent count is -1 and passes; an explicit 0 or an oversized count is an error.
      if (count == -2 || count == 0) return false;
      SkipBlanks();
      // Looked up before ParseItem moves past the character. A slash separates items by itself, so
      // I3/I3 and I3,/,I3 both parse, and so does 2/ with its count.
      const bool slash = Peek() == '/';
      if (previous == Previous::Item && !slash) return false;  // items need a comma between them
      if (!ParseItem(out, columns, count, depth)) return false;
      previous = slash ? Previous::Slash : Previous::Item;
    }
  }

  // One item after its optional repeat count (-1: none).
  bool ParseItem(std::vector<Descriptor>& out, std::uint64_t& columns, std::int32_t count,
                 int depth) {
    const std::int32_t repeat = count < 0 ? 1 : count;
    if (AtEnd()) return false;
    const char c = Upper(Peek());
    ++pos_;
    Descriptor d;
    switch (c) {
      case '(': {
        std::vector<Descriptor> part;
        std::uint64_t partColumns = 0;
        // The group is parsed into its own list with its own column sum, so that it can be
        // repeated as a whole; the caps apply inside it too.
        if (!ParseGroupBody(part, partColumns, depth + 1)) return false;
        return AppendRepeated(out, columns, part, partColumns, repeat);
      }
      case '/':
        d.kind = DescriptorKind::NextRecord;
        return AppendRepeated(out, columns, {d}, 0, repeat);
      case 'X':
        // The count of nX is its width, not a repeat.
        d.kind = DescriptorKind::Skip;
        // 5X becomes a single Skip of width 5, and a bare X a Skip of width 1.
        d.width = repeat;
        return Append(out, columns, std::move(d));
      case '\'':
        if (count >= 0) return false;
        d.kind = DescriptorKind::Text;
        return ParseText(d.text) && Append(out, columns, std::move(d));
      case 'B':
        SkipBlanks();
        // Takes BN in either case, with blanks allowed between the letters, but no count before
        // it.
        if (count >= 0 || Upper(Peek()) != 'N') return false;
        ++pos_;
        d.kind = DescriptorKind::BlankNull;
        return Append(out, columns, std::move(d));
      case 'A':
        d.kind = DescriptorKind::Chars;
        d.width = Number();
        // The width of A is optional, so -1 is kept to mean none given; A0 is refused.
        if (d.width == -2 || d.width == 0) return false;
        break;
      case 'I':
        d.kind = DescriptorKind::Integer;
        if (!Width(1, d.width)) return false;
        break;
      case 'L':
        d.kind = DescriptorKind::Logical;
        if (!Width(1, d.width)) return false;
        break;
      case 'F':
        d.kind = DescriptorKind::Fixed;
        if (!Width(1, d.width)) return false;
        SkipBlanks();
        if (!Take('.')) return false;
        // The point and the decimals are required, though the decimals may be 0: F6.2 gives width
        // 6 and decimals 2, and F6 alone fails. The decimals aren't compared with the width.
        if (!Width(0, d.decimals)) return false;
        break;
      default:
        return false;
    }
    const std::uint64_t cost = ColumnCost(d);
    // The count repeats the descriptor: 3F6.2 adds three Fixed descriptors and 18 columns.
    return AppendRepeated(out, columns, {d}, cost, repeat);
  }

  // The characters of a quoted text after its opening quote.
  bool ParseText(std::string& text) {
    while (!AtEnd()) {
      const char c = text_[pos_++];
      if (c != '\'') {
        text.push_back(c);
        continue;
      }
      // A doubled quote stands for one quote in the text, so 'it''s' gives it's. A single quote
      // ends the text, and running out of input before one is a failure.
      if (AtEnd() || text_[pos_] != '\'') return true;
      text.push_back('\'');
      ++pos_;
    }
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// The list keeps its own copy of the source text, so the caller's view need not outlive the call.
std::optional<EditList> EditList::Parse(std::string_view text) {
  EditList list;
  Parser parser(text);
  if (!parser.ParseWhole(list.program_)) return std::nullopt;
  list.source_ = std::string(text);
  return list;
}

// For lists written into the program itself, where a malformed one is a programming error: it
// prints the text and aborts. Text that may be wrong at run time belongs in Parse, which returns
// nullopt instead.
EditList::EditList(std::string_view text) {
  std::optional<EditList> parsed = Parse(text);
  if (!parsed) {
    std::fprintf(stderr, "malformed edit list in the program: %.*s\n",
                 static_cast<int>(text.size()), text.data());
    std::abort();
  }
  *this = std::move(*parsed);
}

}  // namespace smr::records
