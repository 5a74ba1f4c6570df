#include "plots/file_names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/smr_process.h"

namespace plots {
namespace {

TEST(FileNamer, MakesSafeNames) {
  struct Case {
    std::string station;
    std::string expected;
  };
  const Case kCases[] = {
      {"PLAINFIELD      ", "PLAINFIELD.svg"},
      {"COASTAL HILLS   ", "COASTAL_HILLS.svg"},
      {"../../etc/passwd", "etc_passwd.svg"},
      {"a/b", "a_b.svg"},
      {"a\\b", "a_b.svg"},
      {"", "station.svg"},
      {".", "station.svg"},
      {"..", "station.svg"},
      {"/", "station.svg"},
      {"\x01\x02\x1B[31m", "31m.svg"},
      {"tab\tand\nline", "tab_and_line.svg"},
      {".hidden", "hidden.svg"},
      {"-rf", "rf.svg"},
      {"name.", "name.svg"},
      {"Z\xCE\xB1rich", "Z_rich.svg"},  // both bytes of a Greek letter: one "_"
      {"a . b", "a_._b.svg"},
      {std::string(80, 'x'), std::string(80, 'x') + ".svg"},
      {std::string(100, 'x'), std::string(100, 'x') + ".svg"},
      // Cut to 100 bytes: the hash of the whole name keeps it apart.
      {std::string(150, 'x'), std::string(100, 'x') + "-4e5566bd.svg"},
      {std::string(99, 'x') + "/y", std::string(99, 'x') + "-a07c23db.svg"},  // cut, then trimmed
  };
  for (const Case& c : kCases) {
    FileNamer namer;
    EXPECT_EQ(namer.NameFor(c.station), c.expected) << c.station;
  }
}

TEST(FileNamer, SpellsLatinLettersInAscii) {
  struct Case {
    const char* station;
    const char* expected;
  };
  const Case kCases[] = {
      {"Évora", "Evora.svg"},
      {"Ōsaka", "Osaka.svg"},
      {"Zürich", "Zurich.svg"},
      {"Łódź", "Lodz.svg"},
      {"Straße", "Strasse.svg"},
      {"Ærøskøbing", "AEroskobing.svg"},
      {"Þingvellir", "Thingvellir.svg"},
      {"İzmir", "Izmir.svg"},
      {"Œuvre", "OEuvre.svg"},
      {"São Tomé", "Sao_Tome.svg"},
      {"ÿ", "y.svg"},
      {"E\xCC\x81vora", "Evora.svg"},  // a combining accent after its letter
      {"5 × 3", "5_3.svg"},            // a sign of the block, not a letter
      {"Москва", "station.svg"},       // other scripts: today's rule
      {"東京 Tokyo", "Tokyo.svg"},
      {"a\xC6\x80"
       "b",
       "a_b.svg"},  // U+0180, past Latin Extended-A
      {"A\xCD\xB0"
       "B",
       "A_B.svg"},            // U+0370, past the combining accents
      {"\xC3x", "x.svg"},     // a lead byte without its second byte
      {"\xC3\x89", "E.svg"},  // É, the last bytes of the name
  };
  for (const Case& c : kCases) {
    FileNamer namer;
    EXPECT_EQ(namer.NameFor(c.station), c.expected) << c.station;
  }
}

TEST(FileNamer, LatinNamesAlikeInAsciiStayApart) {
  // The first keeps the plain name, a later one takes the hash of its own
  // bytes, as any two names alike do.
  FileNamer namer;
  EXPECT_EQ(namer.NameFor("Evora"), "Evora.svg");
  EXPECT_EQ(namer.NameFor("Évora"), "Evora-cc61e12f.svg");
  EXPECT_EQ(namer.NameFor("E\xCC\x81vora"), "Evora-fc7baea1.svg");
  FileNamer other;
  EXPECT_EQ(other.NameFor("Évora"), "Evora.svg");
  EXPECT_EQ(other.NameFor("Evora"), "Evora-84f71d7a.svg");
}

TEST(FileNamer, AReservedNameIsNeverGiven) {
  // As a name given already: the station that would take it takes its hash.
  FileNamer namer;
  namer.Reserve("in.svg");
  namer.Reserve("EVORA.SVG");
  EXPECT_EQ(namer.NameFor("in"), "in-41387a9e.svg");
  EXPECT_EQ(namer.NameFor("Evora"), "Evora-84f71d7a.svg");
  EXPECT_EQ(namer.NameFor("Lisboa"), "Lisboa.svg");
}

TEST(FileNamer, HashIsFnv1a) {
  EXPECT_EQ(NameHash(""), 0x811c9dc5u);
  EXPECT_EQ(NameHash("a"), 0xe40c292cu);
  EXPECT_EQ(NameHash("foobar"), 0xbf9cf968u);
}

TEST(FileNamer, KeepsEveryPictureOfARun) {
  // The first of alike names keeps its plain name; the later ones take the
  // hash of their whole name, and the same name again a number after it.
  FileNamer namer;
  // "a b" collides with "A_B.svg" because names are compared in lower case. "A_B-2" is still free,
  // since the earlier collisions took hashes and not numbers. The third "X" finds both its plain
  // and its hashed name taken and so reaches the counter.
  const std::vector<std::string> stations = {"A B", "A/B", "a b", "A_B", "A_B-2",  "X",
                                             "X",   "X",   "",    "..",  "station"};
  const std::vector<std::string> expected = {"A_B.svg",
                                             "A_B-7e560f81.svg",
                                             "a_b-10a3f9f2.svg",
                                             "A_B-9d8fceb1.svg",
                                             "A_B-2.svg",
                                             "X.svg",
                                             "X-dd0c1e27.svg",
                                             "X-dd0c1e27-2.svg",
                                             "station.svg",
                                             "station-a3d4a70d.svg",
                                             "station-aed72c13.svg"};
  ASSERT_EQ(stations.size(), expected.size());
  for (std::size_t i = 0; i < stations.size(); ++i)
    EXPECT_EQ(namer.NameFor(stations[i]), expected[i]) << stations[i];
}

TEST(FileNamer, ManyAlikeNamesCostNoMoreThanDifferentOnes) {
  // Each name once tried every suffix from 2: 20,000 alike names took tens
  // of seconds. A name taken literally is still skipped.
  FileNamer namer;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(namer.NameFor("SAME"), "SAME.svg");
  // Occupies the name the counter reaches at 3. The 20,000 repeats then get the hash alone, "-2",
  // "-4" and so on up to "-20001".
  EXPECT_EQ(namer.NameFor("same-0a5e7f3b-3"), "same-0a5e7f3b-3.svg");
  std::set<std::string> names;
  for (int i = 0; i < 20000; ++i) names.insert(namer.NameFor("SAME"));
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(names.size(), 20000u);
  EXPECT_EQ(names.count("SAME-0a5e7f3b.svg"), 1u);
  EXPECT_EQ(names.count("SAME-0a5e7f3b-2.svg"), 1u);
  EXPECT_EQ(names.count("SAME-0a5e7f3b-3.svg"), 0u);  // taken already, without case
  EXPECT_EQ(names.count("SAME-0a5e7f3b-20000.svg"), 1u);
  // Counting from 2 again for every name would take about 200 million lookups.
  EXPECT_LT(seconds.count(), 5.0);
}

TEST(FileNamer, LongNamesAlikeInTheirFirstHundredBytesStayApart) {
  FileNamer namer;
  const std::string prefix(100, 'N');
  std::set<std::string> lower;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = namer.NameFor(prefix + " STATION " + std::to_string(i));
    ASSERT_EQ(name.compare(0, 101, prefix + "-"), 0) << name;
    // The prefix, "-", 8 hex digits and ".svg" make 113 bytes. A counter after the hash would make
    // the name longer, so this also shows that no two hashes met.
    EXPECT_EQ(name.size(), 100 + 1 + 8 + 4) << name;
    lower.insert(name);
  }
  EXPECT_EQ(lower.size(), 1000u);
}

TEST(FileNamer, NamesStayInsideTheFolder) {
  // Several of these share a stem: "~/x" and "x/." both become "x", and dots or slashes alone
  // become "station". The explicit length 8 keeps the NUL byte in its string.
  const std::vector<std::string> hostile = {"../../etc/passwd",
                                            "..",
                                            ".",
                                            "",
                                            "/",
                                            "a/../../b",
                                            "~/x",
                                            "\x01",
                                            "CON",
                                            "con",
                                            "A\r\nB",
                                            std::string("nul\0byte", 8),
                                            "...",
                                            "-",
                                            "x/.",
                                            std::string(300, '/'),
                                            std::string(300, 'x'),
                                            std::string(300, 'x') + "y"};
  testing_support::TempDir dir;
  // Resolved first because the check below compares resolved paths; a temporary folder reached
  // through a symbolic link would not match otherwise.
  const std::filesystem::path folder = std::filesystem::canonical(dir.path());
  FileNamer namer;
  std::set<std::string> names;
  for (const std::string& station : hostile) {
    const std::string name = namer.NameFor(station);
    names.insert(name);
    const std::filesystem::path path = folder / name;
    // This asks the file system and not the set, so names differing only by case also clash where
    // the file system ignores case.
    ASSERT_FALSE(std::filesystem::exists(path)) << name << " was given twice";
    std::ofstream(path) << station;
    EXPECT_EQ(std::filesystem::canonical(path).parent_path(), folder) << name;
  }
  EXPECT_EQ(names.size(), hostile.size());
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, hostile.size());
}

}  // namespace
}  // namespace plots
