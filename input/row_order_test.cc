#include "smr/row_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace smr::input {
namespace {

// Hashes of every kind: sequential and far apart, alike in their high or
// their low bits, 0 (the empty slot's mark) and all ones.
std::vector<std::uint64_t> Hashes(std::size_t count) {
  std::vector<std::uint64_t> hashes;
  std::uint64_t random = 88172645463325252ull;
  for (std::size_t i = 0; hashes.size() < count; ++i) {
    random ^= random << 13, random ^= random >> 7, random ^= random << 17;
    for (const std::uint64_t hash :
         {std::uint64_t{i}, std::uint64_t{i + 1} << 40, ~std::uint64_t{i}, random}) {
      if (hashes.size() < count) hashes.push_back(hash);
    }
  }
  return hashes;
}

TEST(HashSet64, HoldsEveryHashOnceThroughEachGrowth) {
  HashSet64 set;
  const std::vector<std::uint64_t> hashes = Hashes(200000);
  std::size_t growths = 0;
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    const std::size_t capacity = set.capacity();
    ASSERT_FALSE(set.Contains(hashes[i])) << i;
    ASSERT_TRUE(set.Insert(hashes[i])) << i;
    ASSERT_FALSE(set.Insert(hashes[i])) << i;
    ASSERT_EQ(set.size(), i + 1);
    if (set.capacity() != capacity) {
      ++growths;
      // After a growth every hash before is still found.
      for (std::size_t j = 0; j <= i; ++j) ASSERT_TRUE(set.Contains(hashes[j])) << j;
    }
    // The memory a hash takes, past the first growth.
    if (set.size() > 16) {
      const double bytes =
          8.0 * static_cast<double>(set.capacity()) / static_cast<double>(set.size());
      ASSERT_GE(bytes, 32.0 / 3.0) << i;
      ASSERT_LE(bytes, 16.0) << i;
    }
  }
  EXPECT_GT(growths, 20u);
  for (const std::uint64_t hash : hashes) {
    EXPECT_TRUE(set.Contains(hash));
    EXPECT_FALSE(set.Insert(hash));
  }
  EXPECT_EQ(set.size(), hashes.size());
  // Hashes never added are not found.
  for (std::uint64_t i = 1; i <= 1000; ++i) {
    EXPECT_FALSE(set.Contains(i * 0x9E3779B97F4A7C15 + 12345)) << i;
  }
}

TEST(HashSet64, AnEmptySetHoldsNothing) {
  const HashSet64 set;
  for (const std::uint64_t hash : {std::uint64_t{0}, std::uint64_t{1}, ~std::uint64_t{0}}) {
    EXPECT_FALSE(set.Contains(hash));
  }
  EXPECT_EQ(set.size(), 0u);
}

struct Told {
  std::vector<std::string> warnings;
  Warn warn() {
    return [this](const std::string& message) { warnings.push_back(message); };
  }
};

// Drives StationOrder as the readers do: `keys` are the stations in input
// order, one line each.
std::vector<std::string> Warnings(const std::vector<std::string>& keys) {
  StationOrder order;
  Told told;
  const RowPlaces places;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    order.Next(keys[i - 1], keys[i - 1], {"in.csv", static_cast<std::int64_t>(i)}, keys[i], keys[i],
               "", {"in.csv", static_cast<std::int64_t>(i + 1)}, places, told.warn());
  }
  return told.warnings;
}

TEST(StationOrder, TellsAStationThatComesBackOnceWhateverCameBetween) {
  std::vector<std::string> keys = {"FIRST"};
  for (int i = 0; i < 5000; ++i) keys.push_back("station " + std::to_string(i));
  keys.push_back("FIRST");  // after 5000 others
  keys.push_back("station 7");
  keys.push_back("FIRST");  // told already
  keys.push_back("station 7");
  const std::vector<std::string> warnings = Warnings(keys);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0],
            "in.csv:5002: warning: station 'FIRST' comes back after station 'station 4999' (from "
            "line 5001) and is read as another station; sort the rows by station, or use "
            "--group-by station");
  EXPECT_EQ(warnings[1].rfind("in.csv:5003: warning: station 'station 7' comes back after "
                              "station 'FIRST' (from line 5002)",
                              0),
            0u)
      << warnings[1];
}

TEST(StationOrder, AStationNameWithALineEndIsToldOnOneLine) {
  const std::vector<std::string> warnings = Warnings({"TWO\nLINES", "B", "TWO\nLINES"});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].find('\n'), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("station 'TWO\\nLINES' comes back after station 'B'"),
            std::string::npos)
      << warnings[0];
}

TEST(StationOrder, KeysAlikeButNotTheSameAreNotTold) {
  // Keys of one length differing in one byte (where a weak hash would
  // collide), prefixes of each other, the empty key and long keys.
  std::vector<std::string> keys = {""};
  for (int i = 0; i < 256; ++i) keys.push_back(std::string(24, 'K') + static_cast<char>(i));
  for (std::size_t n = 1; n <= 40; ++n) keys.push_back(std::string(n, 'P'));
  for (int i = 0; i < 300; ++i) keys.push_back(std::string(1000, 'L') + std::to_string(i));
  EXPECT_EQ(Warnings(keys), std::vector<std::string>{});
}

}  // namespace
}  // namespace smr::input
