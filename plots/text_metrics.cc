/*
 * Estimates how wide a line of text will be without loading a font, by adding up advance widths
 * from built-in tables for printable ASCII. The tables are checked at compile time, and TextWidth
 * picks one by weight and scales the sum to the requested size.
 */
#include "plots/text_metrics.h"

#include <array>
#include <cstdint>

namespace plots {
namespace {

constexpr int kUnitsPerEm = 2048;

// Advance widths of the glyphs of ' ' (32) to '~' (126), in font units, read
// from DejaVuSans.ttf and DejaVuSans-Bold.ttf (version 2.37).
constexpr std::array<std::uint16_t, 95> kRegular = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,  690,  799,  1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186, 569,  1995, 1298, 1253,
    1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716,
};
constexpr std::array<std::uint16_t, 95> kBold = {
    713,  934,  1067, 1716, 1425, 2052, 1786, 627,  936,  936,  1071, 1716, 778,  850,  778,  748,
    1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 819,  819,  1716, 1716, 1716, 1188,
    2048, 1585, 1561, 1503, 1700, 1399, 1399, 1681, 1714, 762,  762,  1587, 1305, 2038, 1714, 1741,
    1501, 1741, 1577, 1475, 1397, 1663, 1585, 2259, 1579, 1483, 1485, 936,  748,  936,  1716, 1024,
    1024, 1382, 1466, 1214, 1466, 1389, 891,  1466, 1458, 702,  702,  1362, 702,  2134, 1458, 1407,
    1466, 1466, 1010, 1219, 979,  1458, 1335, 1892, 1321, 1335, 1192, 1458, 748,  1458, 1716,
};
static_assert(kRegular['0' - ' '] == kRegular['9' - ' '] && kBold['0' - ' '] == kBold['9' - ' '],
              "digits of one width: a year's label is as wide as any other of its length");
// Computed during compilation, so the assertion below costs nothing at run time.
constexpr std::uint16_t kWidestRegular = [] {
  std::uint16_t widest = 0;
  for (const std::uint16_t advance : kRegular) widest = advance > widest ? advance : widest;
  return widest;
}();
// Makes one em an upper bound for the regular table only; kBold has a few wider entries, such as
// 2259.
static_assert(kWidestRegular == kUnitsPerEm, "'@' is one em, and no regular glyph is wider");

}  // namespace

// The result is in the unit of `size`. "1971" in regular weight is 4 * 1303 = 5212 units, about
// 25.4 at size 10. Empty text gives 0, and kerning is not considered.
double TextWidth(std::string_view text, double size, bool bold) {
  const std::array<std::uint16_t, 95>& advances = bold ? kBold : kRegular;
  double units = 0.0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Works on bytes, not characters: each byte outside printable ASCII counts a whole em, so a
    // two-byte UTF-8 character such as "°" counts as two.
    units += byte >= 32 && byte <= 126 ? advances[byte - 32] : kUnitsPerEm;
  }
  return units * size / kUnitsPerEm;
}

}  // namespace plots
