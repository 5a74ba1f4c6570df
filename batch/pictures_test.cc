/*
 * These tests check how stations' pictures are named, saved and tied to the HTML page. All but the
 * last write a small input into a temporary folder, run the built batch program there and then
 * inspect its exit status, the files on disk and the page's text. The last calls PageRows directly
 * with a hand-made station. The checks match exact pieces of markup, so a change to the page's
 * layout has to be carried over here.
 */
#include "batch/pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/smr_process.h"

namespace batch {
namespace {

using testing_support::BuiltProgram;
using testing_support::ClimateRecord;
using testing_support::RunProgram;
using testing_support::TempDir;

// Twelve monthly values each, shared by every record made here; no check depends on the numbers.
const std::vector<float> kP = {40, 35, 45, 50, 45, 30, 20, 25, 35, 45, 50, 45};
const std::vector<float> kT = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};

TEST(Pictures, OneFilePerStationLinkedFromThePage) {
  TempDir dir;
  // Two names that map to the same file name, and one that is markup.
  std::string input;
  for (const char* name : {"A/B", "A?B", "<b>&\"'"}) {
    // The two years of a name follow each other, so six records make three stations and not six.
    input += ClimateRecord(name, 40, 30, 'N', kP, kT, 71) + "\n";
    input += ClimateRecord(name, 40, 30, 'N', kP, kT, 72) + "\n";
  }
  dir.Write("in.dat", input);
  const auto run = RunProgram(
      BuiltProgram("batch/smr-batch"),
      {"--quiet", "--plots", "pictures", "--html", "out/page.html", "in.dat"}, dir.path(), "");
  ASSERT_FALSE(run.exitStatus == 0) << "the page's folder does not exist yet";
  // Only the page's folder is made by hand. The pictures folder has to come from the program,
  // since the iteration below throws if it is missing.
  std::filesystem::create_directory(dir.File("out"));
  const auto again = RunProgram(
      BuiltProgram("batch/smr-batch"),
      {"--quiet", "--plots", "pictures", "--html", "out/page.html", "in.dat"}, dir.path(), "");
  ASSERT_EQ(again.exitStatus, 0) << again.errors;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("pictures"))) {
    // A leftover of another kind, such as a temporary file, fails here.
    EXPECT_EQ(entry.path().extension(), ".svg");
    ++files;
  }
  EXPECT_EQ(files, 3u);  // both colliding stations keep their picture

  const std::string page = dir.Read("out/page.html");
  // The page lies in out/, so a link must climb one level first. The character class admits only
  // plain file names: a link carrying a raw "?" or "<" would not match, and the count of links
  // would fall short.
  const std::regex link("href=\"\\.\\./pictures/([A-Za-z0-9._-]+\\.svg)\"");
  std::size_t links = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator();
       ++it) {
    EXPECT_TRUE(dir.Exists("pictures/" + (*it)[1].str())) << (*it)[1];
    ++links;
  }
  EXPECT_EQ(links, 3u);
  EXPECT_EQ(page.find("<b>&"), std::string::npos);  // the name is text, not markup
  // The text stops after the double quote, which leaves open how the apostrophe is written.
  EXPECT_NE(page.find("&lt;b&gt;&amp;&quot;"), std::string::npos);
  EXPECT_NE(page.find("3 stations, 3 with the picture in this page."), std::string::npos);
}

TEST(Pictures, PageEmbedsTheFirstPicturesAndLinksTheRest) {
  TempDir dir;
  // One station past the limit, so exactly one is linked without being embedded.
  const std::size_t kStations = kEmbeddedPictures + 1;
  std::string input;
  for (std::size_t i = 0; i < kStations; ++i)
    input +=
        ClimateRecord(std::string("S").append(std::to_string(i)), 40, 30, 'N', kP, kT, 71) + "\n";
  dir.Write("in.dat", input);
  const auto run = RunProgram(BuiltProgram("batch/smr-batch"),
                              {"--quiet", "--plots", "pictures", "--html", "page.html", "in.dat"},
                              dir.path(), "");
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::string page = dir.Read("page.html");
  const auto count = [&page](const std::string& what) {
    std::size_t n = 0;
    // The search resumes one byte after each hit and ends when nothing more is found.
    for (auto at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_NE(page.find("embedded for the first " + std::to_string(kEmbeddedPictures) + " stations"),
            std::string::npos);
  EXPECT_EQ(count("<tr class=\"station\">"), kStations);
  // The enclosing div is part of the text, so a drawing elsewhere in the page is not counted.
  EXPECT_EQ(count("<div class=\"svg\">\n<svg "), kEmbeddedPictures);
  EXPECT_EQ(count("<a href=\"pictures/"), kStations);
  // The last station: linked, without its picture.
  const std::size_t lastAt = page.find("<tbody id=\"s" + std::to_string(kStations));
  // Cuts out the last station's rows alone. If its tbody is missing, lastAt is npos and substr
  // throws, which also fails the test.
  const std::string last = page.substr(lastAt, page.find("</tbody>", lastAt) - lastAt);
  // Names count from 0 but the ids from 1: with n stations, the last is S(n-1) in the tbody s(n).
  const std::string name = "S" + std::to_string(kStations - 1);
  EXPECT_NE(last.find("<a href=\"pictures/" + name + ".svg\">" + name + "</a>"), std::string::npos);
  EXPECT_EQ(last.find("<svg "), std::string::npos);
  EXPECT_NE(page.find(std::to_string(kStations) + " stations, " +
                      std::to_string(kEmbeddedPictures) + " with the picture in this page."),
            std::string::npos);
}

// The link from the page to the pictures: a relative folder as it is, even
// one of one character (which the page's own escaping of links would break),
// other bytes of the folder's name percent-encoded.
TEST(Pictures, PageLinksReachThePicturesFromThePagesFolder) {
  // The first two are passed to the program as they stand, relative to the temporary folder; link
  // is what must precede ALPHA.svg in the page.
  struct Case {
    const char* plots;
    const char* html;
    const char* link;
  };
  const Case kCases[] = {
      {".", "page.html", "./"},
      {"p", "page.html", "p/"},
      {"p", "sub/page.html", "../p/"},
      {"we ird", "page.html", "we%20ird/"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    // Needed by the case whose page lies in sub/, because the program does not create the page's
    // folder.
    std::filesystem::create_directory(dir.File("sub"));
    dir.Write("in.dat", ClimateRecord("ALPHA", 40, 30, 'N', kP, kT, 71) + "\n");
    const auto run =
        RunProgram(BuiltProgram("batch/smr-batch"),
                   {"--quiet", "--plots", c.plots, "--html", c.html, "in.dat"}, dir.path(), "");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string page = dir.Read(c.html);
    EXPECT_NE(page.find("<td><a href=\"" + std::string(c.link) + "ALPHA.svg\">ALPHA</a></td>"),
              std::string::npos)
        << c.plots << " " << c.html;
    // On disk the folder keeps its plain name: "we ird" here, "we%20ird" only in the link.
    EXPECT_TRUE(dir.Exists(std::string(c.plots) + "/ALPHA.svg")) << c.plots;
  }
}

// A station name may hold a line end (a quoted CSV field): the picture's
// file is named from the whole name and holds the picture alone.
TEST(Pictures, ANameWithALineEndNamesItsFileWhole) {
  TempDir dir;
  std::string csv = "station,year,latitude";
  // Pads the month to two digits: t01 to t12, then p01 to p12 below.
  for (int m = 1; m <= 12; ++m) csv += ",t" + std::string(m < 10 ? "0" : "") + std::to_string(m);
  for (int m = 1; m <= 12; ++m) csv += ",p" + std::string(m < 10 ? "0" : "") + std::to_string(m);
  // The row follows the header's order: the quoted name, year and latitude, then twelve values for
  // t and twelve for p.
  csv += "\n\"A\nB\",1971,40" + std::string(",10,10,10,10,10,10,10,10,10,10,10,10") +
         std::string(",50,50,50,50,50,50,50,50,50,50,50,50") + "\n";
  dir.Write("in.csv", csv);
  const auto run = RunProgram(BuiltProgram("batch/smr-batch"),
                              {"--quiet", "--plots", "pictures", "in.csv"}, dir.path(), "");
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  ASSERT_TRUE(dir.Exists("pictures/A_B.svg"));
  // Searching backwards from position 0 can match only at the start, so this fails if any part of
  // the name comes before the picture.
  EXPECT_EQ(dir.Read("pictures/A_B.svg").rfind("<?xml", 0), 0u);
}

TEST(PageRows, LinksTheNameOnlyWhenGivenALinkAndEmbedsTheFirstPictures) {
  smr::StationResult station;
  station.years.resize(1);
  // The padding must not reach the page: the cells below expect the bare name.
  station.years[0].record.name = "ALPHA           ";
  station.years[0].record.year = 71;
  struct Case {
    std::uint64_t sequence;
    const char* link;
    const char* nameCell;
    bool embedded;
  };
  // The last two cases stand on either side of the limit: sequence counts from 0, so
  // kEmbeddedPictures - 1 is the last one embedded.
  const Case kCases[] = {
      {0, "", "<td>ALPHA</td>", true},
      {0, "./ALPHA.svg", "<td><a href=\"./ALPHA.svg\">ALPHA</a></td>", true},
      {kEmbeddedPictures - 1, "ALPHA.svg", "<td><a href=\"ALPHA.svg\">ALPHA</a></td>", true},
      {kEmbeddedPictures, "../a%20b/ALPHA.svg", "<td><a href=\"../a%20b/ALPHA.svg\">ALPHA</a></td>",
       false},
  };
  for (const Case& c : kCases) {
    const std::string rows = PageRows(station, c.sequence, "<svg>drawn</svg>", c.link);
    // The id is one more than the sequence, so sequence 0 gives "s1".
    const std::string head =
        "<tbody id=\"s" + std::to_string(c.sequence + 1) + "\"><tr class=\"station\">" + c.nameCell;
    EXPECT_EQ(rows.rfind(head, 0), 0u) << rows;
    EXPECT_EQ(rows.find("<svg>drawn</svg>") != std::string::npos, c.embedded) << c.sequence;
  }
}

}  // namespace
}  // namespace batch
