#include "plots/text_metrics.h"

#include <gtest/gtest.h>

namespace plots {
namespace {

TEST(TextWidth, SumsTheFontsAdvanceWidths) {
  struct Case {
    const char* text;
    double size;
    bool bold;
    double units;  // the sum of the glyphs' advances in DejaVu Sans, of 2048 to the em
  };
  const Case kCases[] = {
      {"", 10, false, 0},
      {"0", 10, false, 1303},
      {"-32768", 11, false, 739 + 5 * 1303},
      // I S O space H Y P E R T H E R M I C
      {"ISO HYPERTHERMIC", 10, false,
       604 + 1300 + 1612 + 651 + 1540 + 1251 + 1235 + 1294 + 1423 + 1251 + 1540 + 1294 + 1423 +
           1767 + 604 + 1430},
      {"TEMPERATURE", 10, true,
       1397 + 1399 + 2038 + 1501 + 1399 + 1577 + 1585 + 1397 + 1663 + 1577 + 1399},
      {"W", 20, false, 2025},
      {"W", 20, true, 2259},
      {"\xC3\xA9", 10, false, 2 * 2048},  // each byte outside ASCII: one em
  };
  for (const Case& c : kCases)
    EXPECT_DOUBLE_EQ(TextWidth(c.text, c.size, c.bold), c.units * c.size / 2048) << c.text;
}

}  // namespace
}  // namespace plots
