/*
 * Checks line and block reading, the first test through a file that takes several refills, the
 * next two through bytes in memory. Both the file and the block test compare consumed() with the
 * bytes handed out, so a byte lost or counted twice at a boundary shows up. The last test covers a
 * failed open.
 */
#include "input/byte_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/smr_process.h"

namespace smr::input {
namespace {

// Lines of many lengths, so that some cross the boundaries of the chunks
// read from a file.
std::vector<std::string> ManyLines() {
  // Lengths run from 0 to 399 and repeat, about 4 MB in all, so a file of them needs at least four
  // reads of 1 MiB.
  std::vector<std::string> lines;
  lines.reserve(20000);
  for (int i = 0; i < 20000; ++i)
    lines.push_back(
        std::string(static_cast<std::size_t>(i % 400), static_cast<char>('a' + i % 26)));
  return lines;
}

TEST(ByteInput, ReadsLinesAcrossChunksOfAFile) {
  testing_support::TempDir dir;
  const std::vector<std::string> lines = ManyLines();
  std::string text;
  // LF and CR LF alternate, and ReadLine must remove both.
  for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i % 2 == 0 ? "\n" : "\r\n");
  text += "last";  // no line end
  dir.Write("lines.txt", text);
  std::string error;
  const std::unique_ptr<ByteInput> input = ByteInput::OpenFile(dir.File("lines.txt"), error);
  ASSERT_NE(input, nullptr) << error;
  EXPECT_EQ(input->PeekLine(), "");  // the first line is empty; nothing consumed
  std::string line;
  // Starts as true so that the first check shows ReadLine resetting it.
  bool truncated = true;
  for (const std::string& expected : lines) {
    ASSERT_TRUE(input->ReadLine(line, 1000, truncated));
    ASSERT_EQ(line, expected);
    ASSERT_FALSE(truncated);
  }
  EXPECT_EQ(input->consumed(), text.size() - 4);  // counted across the chunks read
  ASSERT_TRUE(input->ReadLine(line, 1000, truncated));
  EXPECT_EQ(line, "last");
  // The end is reported only by the call after the unfinished line, not together with it.
  EXPECT_FALSE(input->ReadLine(line, 1000, truncated));
  EXPECT_FALSE(input->failed());
  EXPECT_EQ(input->consumed(), text.size());
}

TEST(ByteInput, ReadsBlocksOfWholeLinesByDefault) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t size;
    std::size_t limit;
    std::vector<std::string> blocks;  // until ReadBlock gives none
  };
  // The limit counts the LF: "cdefgh\n" is 7 bytes, refused at limit 6 and given at 7, although
  // both exceed the size of 1.
  const Case kCases[] = {
      {"up to the last LF within the size", "ab\ncd\nef\n", 7, 100, {"ab\ncd\n", "ef\n"}},
      {"a line longer than the size whole", "abcdef\ng\n", 2, 100, {"abcdef\n", "g\n"}},
      {"the last line without its LF", "ab\ncd", 100, 100, {"ab\n", "cd"}},
      {"CR LF kept", "a\r\nb\r\n", 3, 100, {"a\r\n", "b\r\n"}},
      {"a line longer than the limit", "ab\ncdefgh\ni\n", 1, 6, {"ab\n"}},
      {"a line as long as the limit", "ab\ncdefgh\ni\n", 1, 7, {"ab\n", "cdefgh\n", "i\n"}},
      {"nothing", "", 10, 10, {}},
  };
  for (const Case& c : kCases) {
    ByteInput input(c.text);
    std::vector<std::string> blocks;
    std::string block;
    while (input.ReadBlock(block, c.size, c.limit)) blocks.push_back(block);
    EXPECT_EQ(blocks, c.blocks) << c.name;
    std::size_t read = 0;
    for (const std::string& b : blocks) read += b.size();
    EXPECT_EQ(input.consumed(), read) << c.name;  // a refused block consumes nothing
  }
}

// The first line has 11 bytes before its LF, of which 4 are kept; the rest must be consumed for
// the second call to start at "next", which fits maxKeep exactly.
TEST(ByteInput, KeepsTheStartOfALongLine) {
  ByteInput input("0123456789\r\nnext\n");
  std::string line;
  bool truncated = false;
  ASSERT_TRUE(input.ReadLine(line, 4, truncated));
  EXPECT_EQ(line, "0123");
  EXPECT_TRUE(truncated);
  ASSERT_TRUE(input.ReadLine(line, 4, truncated));
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(truncated);
}

TEST(ByteInput, NamesAFileThatCannotBeOpened) {
  std::string error;
  EXPECT_EQ(ByteInput::OpenFile("/no/such/file", error), nullptr);
  // This is strerror's text for ENOENT, so it depends on the C library's wording and locale.
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace smr::input
