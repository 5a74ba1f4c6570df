// Opens the HTML page that smr-batch --html writes in headless Chromium, as a
// reader would: the script must run, sort the table and leave one row per
// station, and the page must render to a picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "plots/headless_browser.h"
#include "tests/smr_process.h"

namespace plots {
namespace {

// Reads four bytes, most significant first; the caller must make sure that they exist. The cast
// keeps a byte of 0x80 or more from being sign-extended over the bits already gathered: 00 00 04
// B0 gives 4 * 256 + 176 = 1200.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST(HtmlPageInBrowser, RunsItsScriptAndRenders) {
  // A missing browser fails the test unless the extras were left out on purpose, so a broken setup
  // does not pass as a skip. Where the browser is present the test runs whatever that setting
  // says.
  if (::access(kChromium, X_OK) != 0) {
    if (testing_support::ExtrasLeftOut()) GTEST_SKIP() << "left out by SMR_SETUP_EXTRA=0";
    FAIL() << kChromium << " is missing: install the Debian package chromium "
           << "(scripts/setup.sh installs it; SMR_SETUP_EXTRA=0 leaves the browser test out)";
  }
  testing_support::TempDir dir;
  struct Case {
    const char* name;
    int latitude;
    char hemisphere;
  };
  // The input order differs from the order expected after sorting, so a table left unsorted fails.
  // The first name would open a script element if it reached the page unescaped.
  const Case kStations[] = {
      {"<script>x&'\"", 10, 'S'},  // names hold at most 16 characters
      {"NORTH", 50, 'N'},
      {"MIDDLE & CO", 30, 'N'},
  };
  const std::vector<float> kP = {40, 35, 45, 50, 45, 30, 20, 25, 35, 45, 50, 45};
  const std::vector<float> kT = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};
  std::string input;
  // Two years for each station give six records, which must still end up as three table rows.
  for (const Case& c : kStations) {
    for (const int year : {71, 72})
      input +=
          testing_support::ClimateRecord(c.name, c.latitude, 0, c.hemisphere, kP, kT, year) + "\n";
  }
  dir.Write("in.dat", input);
  const testing_support::ProcessResult batch = testing_support::RunProgram(
      testing_support::BuiltProgram("batch/smr-batch"),
      {"--quiet", "--whc", "150", "--plots", "pictures", "--html", "report.html", "in.dat"},
      dir.path(), "");
  ASSERT_EQ(batch.exitStatus, 0) << batch.errors;
  const std::string url = "file://" + dir.File("report.html");

  // The dumped document is the one the browser holds after loading, so it shows the rows where the
  // script moved them. The fragment asks for descending latitude.
  const BrowserRun dom = RunChromium(dir, {"--dump-dom"}, url + "#sort=-latitude");
  ASSERT_TRUE(dom.finished) << "chromium did not finish in time";
  ASSERT_EQ(dom.exitStatus, 0) << testing_support::ReadFile(dir.File("browser.err"));
  EXPECT_NE(dom.output.find("data-sortable=\"ready\""), std::string::npos) << "script did not run";
  EXPECT_NE(dom.output.find("data-rows=\"3\""), std::string::npos);
  EXPECT_NE(dom.output.find("WTC 150 mm"), std::string::npos) << "the run's constants";
  // Sorted by latitude, north first; the hostile name is text, not a script.
  // Each name links to the station's picture file.
  std::vector<std::string> order;
  // The captured text stops at the first "<", so a name that had become markup would not match and
  // its row would be absent from `order`.
  const std::regex firstCell(
      "<tr class=\"station\"><td><a href=\"pictures/[A-Za-z0-9._-]+\\.svg\">([^<]*)</a></td>");
  for (auto it = std::sregex_iterator(dom.output.begin(), dom.output.end(), firstCell);
       it != std::sregex_iterator(); ++it)
    order.push_back((*it)[1].str());
  // The browser writes text back with &, < and > as references but leaves quotes bare, so the
  // quotes here are plain however the page source spelt them.
  const std::vector<std::string> expected = {"NORTH", "MIDDLE &amp; CO", "&lt;script&gt;x&amp;'\""};
  EXPECT_EQ(order, expected);
  // The page's own script is the one allowed; an unescaped station name would add a second. The
  // escaped name begins with "&lt;" and is not counted.
  std::size_t scripts = 0;
  for (std::size_t at = dom.output.find("<script"); at != std::string::npos;
       at = dom.output.find("<script", at + 1))
    ++scripts;
  EXPECT_EQ(scripts, 1u);
  EXPECT_NE(dom.output.find("<svg "), std::string::npos) << "pictures parsed as SVG";
  EXPECT_NE(dom.output.find("3 stations, 3 with the picture in this page."), std::string::npos);

  const std::string shot = dir.File("page.png");
  const BrowserRun screenshot =
      RunChromium(dir, {"--screenshot=" + shot, "--window-size=1200,900"}, url);
  ASSERT_TRUE(screenshot.finished) << "chromium did not finish in time";
  ASSERT_EQ(screenshot.exitStatus, 0) << testing_support::ReadFile(dir.File("browser.err"));
  const std::string png = testing_support::ReadFile(shot);
  // This must stop the test, because the reads below reach byte 23. A PNG has an 8-byte signature,
  // then the first chunk's length and its type at 12, followed by the width at 16 and the height
  // at 20.
  ASSERT_GT(png.size(), 24u) << "no screenshot";
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(BigEndian(png, 16), 1200u);
  EXPECT_EQ(BigEndian(png, 20), 900u);
  EXPECT_GT(png.size(), 10000u) << "a blank page compresses to almost nothing";
}

}  // namespace
}  // namespace plots
