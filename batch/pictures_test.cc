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

const std::vector<float> kP = {40, 35, 45, 50, 45, 30, 20, 25, 35, 45, 50, 45};
const std::vector<float> kT = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};

TEST(Pictures, OneFilePerStationLinkedFromThePage) {
  TempDir dir;
  // Two names that map to the same file name, and one that is markup.
  std::string input;
  for (const char* name : {"A/B", "A?B", "<b>&\"'"}) {
    input += ClimateRecord(name, 40, 30, 'N', kP, kT, 71) + "\n";
    input += ClimateRecord(name, 40, 30, 'N', kP, kT, 72) + "\n";
  }
  dir.Write("in.dat", input);
  const auto run = RunProgram(
      BuiltProgram("batch/smr-batch"),
      {"--quiet", "--plots", "pictures", "--html", "out/page.html", "in.dat"}, dir.path(), "");
  ASSERT_FALSE(run.exitStatus == 0) << "the page's folder does not exist yet";
  std::filesystem::create_directory(dir.File("out"));
  const auto again = RunProgram(
      BuiltProgram("batch/smr-batch"),
      {"--quiet", "--plots", "pictures", "--html", "out/page.html", "in.dat"}, dir.path(), "");
  ASSERT_EQ(again.exitStatus, 0) << again.errors;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("pictures"))) {
    EXPECT_EQ(entry.path().extension(), ".svg");
    ++files;
  }
  EXPECT_EQ(files, 3u);  // both colliding stations keep their picture

  const std::string page = dir.Read("out/page.html");
  const std::regex link("href=\"\\.\\./pictures/([A-Za-z0-9._-]+\\.svg)\"");
  std::size_t links = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator();
       ++it) {
    EXPECT_TRUE(dir.Exists("pictures/" + (*it)[1].str())) << (*it)[1];
    ++links;
  }
  EXPECT_EQ(links, 3u);
  EXPECT_EQ(page.find(kPictureLink), std::string::npos);
  EXPECT_EQ(page.find("<b>&"), std::string::npos);  // the name is text, not markup
  EXPECT_NE(page.find("&lt;b&gt;&amp;&quot;"), std::string::npos);
  EXPECT_NE(page.find("3 stations, 3 with the picture in this page."), std::string::npos);
}

TEST(Pictures, PageEmbedsTheFirstPicturesAndLinksTheRest) {
  TempDir dir;
  const std::size_t kStations = kEmbeddedPictures + 1;
  std::string input;
  for (std::size_t i = 0; i < kStations; ++i)
    input += ClimateRecord("S" + std::to_string(i), 40, 30, 'N', kP, kT, 71) + "\n";
  dir.Write("in.dat", input);
  const auto run = RunProgram(BuiltProgram("batch/smr-batch"),
                              {"--quiet", "--plots", "pictures", "--html", "page.html", "in.dat"},
                              dir.path(), "");
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::string page = dir.Read("page.html");
  const auto count = [&page](const std::string& what) {
    std::size_t n = 0;
    for (auto at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_NE(page.find("embedded for the first " + std::to_string(kEmbeddedPictures) + " stations"),
            std::string::npos);
  EXPECT_EQ(count("<tr class=\"station\">"), kStations);
  EXPECT_EQ(count("<svg "), kEmbeddedPictures);
  EXPECT_EQ(count("<a href=\"pictures/"), kStations);
  // The last station: linked, without its picture.
  const std::string last = page.substr(page.find("<tbody id=\"s" + std::to_string(kStations)));
  const std::string name = "S" + std::to_string(kStations - 1);
  EXPECT_NE(last.find("<a href=\"pictures/" + name + ".svg\">" + name + "</a>"), std::string::npos);
  EXPECT_EQ(last.find("<svg "), std::string::npos);
  EXPECT_NE(page.find(std::to_string(kStations) + " stations, " +
                      std::to_string(kEmbeddedPictures) + " with the picture in this page."),
            std::string::npos);
}

TEST(Pictures, FramesCarrySeveralStationsInOneChunk) {
  std::string chunk;
  AppendFrame(chunk, "first\npiece");
  AppendFrame(chunk, "");
  AppendFrame(chunk, "third");
  EXPECT_EQ(chunk, "11\nfirst\npiece0\n5\nthird");
}

}  // namespace
}  // namespace batch
