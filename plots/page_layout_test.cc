// The HTML page and the station pictures as a reader sees them, in headless
// Chromium at the widths of common screens: every cell of the station table
// under its own head, no row wrapped onto a second line, no text cut; the
// map clear of the table, each point where the graticule puts its station
// and in its regime's colour; the labels of every picture clear of each
// other and of the first day cell. The measuring is done by
// testdata/measure_page.js, added at the end of a copy of each page; it
// writes its findings into the page, which the browser dumps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plots/headless_browser.h"
#include "plots/station_text.h"
#include "plots/svg_calendar.h"
#include "plots/test_fixtures.h"
#include "tests/smr_process.h"

namespace plots {
namespace {

constexpr std::array<int, 3> kWidths = {1024, 1400, 1920};
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// What the measuring script found: its facts by key, and its faults.
struct Findings {
  std::map<std::string, std::string> facts;
  std::vector<std::string> problems;
  std::string failure;  // why nothing was measured; empty when it was

  std::string Fact(const std::string& key) const {
    const auto found = facts.find(key);
    return found == facts.end() ? std::string() : found->second;
  }
  long Count(const std::string& key) const {
    const std::string value = Fact(key);
    return value.empty() ? -1 : std::stol(value);
  }
};

std::string Unescaped(std::string text) {
  const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\u00A0"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities) {
    for (std::size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + std::char_traits<char>::length(plain)))
      text.replace(at, std::char_traits<char>::length(entity), plain);
  }
  return text;
}

// Opens a copy of `page` (a file in `dir`) with the measuring script added,
// at `width` pixels, the address ending in `hash`.
Findings Measure(const testing_support::TempDir& dir, const std::string& page, int width,
                 const std::string& hash = "") {
  Findings findings;
  std::string copy = dir.Read(page);
  const std::size_t end = copy.rfind("</body>");
  if (end == std::string::npos) {
    findings.failure = page + " has no </body>";
    return findings;
  }
  const std::string script =
      testing_support::ReadFile(testing_support::SourceFile("plots/testdata/measure_page.js"));
  copy.insert(end, "<script>\n" + script + "</script>\n");
  const std::string measured = "measured-" + std::to_string(width) + "-" + page;
  dir.Write(measured, copy);
  const BrowserRun run =
      RunChromium(dir, {"--dump-dom", "--window-size=" + std::to_string(width) + ",900"},
                  "file://" + dir.File(measured) + hash);
  if (!run.finished || run.exitStatus != 0) {
    findings.failure =
        "chromium " + std::string(run.finished ? "failed" : "did not finish") + ": " + run.errors;
    return findings;
  }
  constexpr std::string_view kOpen = "<pre id=\"measured\">";
  const std::size_t open = run.output.rfind(kOpen);
  const std::size_t close = run.output.find("</pre>", open);
  if (open == std::string::npos || close == std::string::npos) {
    findings.failure = "the measuring script wrote nothing: " + run.errors;
    return findings;
  }
  std::istringstream lines(
      Unescaped(run.output.substr(open + kOpen.size(), close - open - kOpen.size())));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "problem") {
      findings.problems.push_back(value);
    } else {
      findings.facts[key] = value;
    }
  }
  return findings;
}

// The first family of a computed font-family list, without its quotes.
std::string FirstFamily(const std::string& list) {
  std::string first = list.substr(0, list.find(','));
  first.erase(std::remove(first.begin(), first.end(), '"'), first.end());
  return first;
}

bool LeftOut() { return ::access(kChromium, X_OK) != 0 && testing_support::ExtrasLeftOut(); }

// What the measuring needs and does not find; empty when it finds all.
std::string Missing() {
  if (::access(kChromium, X_OK) != 0)
    return std::string(kChromium) +
           " is missing: install the Debian package chromium (scripts/setup.sh installs it; "
           "SMR_SETUP_EXTRA=0 leaves the browser tests out)";
  if (::access(kDejaVuSans, R_OK) != 0)
    return std::string(kDejaVuSans) +
           " is missing: install the Debian package fonts-dejavu-core (scripts/setup.sh "
           "installs it)";
  return {};
}

// Climate stations of several continents and both hemispheres, thirty years
// each, with long and accented names: a hot station with a small seasonal
// swing for the longest regime name (ISO HYPERTHERMIC), one without a
// longitude.
struct Climate {
  const char* name;
  const char* code;
  double latitude;
  const char* longitude;  // as the CSV gives it; "" for none
  std::array<double, 12> temperature;
  std::array<double, 12> precipitation;
};

constexpr Climate kClimates[] = {
    {"Quinta do Vale do Guadiana, Évora",
     "PT-EVR-0557",
     38.5667,
     "-7.9",
     {10, 11, 13, 15, 18, 22, 24, 24, 22, 18, 13, 11},
     {80, 70, 50, 60, 40, 15, 4, 6, 25, 70, 90, 95}},
    {"Ōsaka Meteorological Observatory",
     "JP47772",
     34.6833,
     "135.5167",
     {6, 6, 9, 15, 20, 24, 28, 29, 25, 19, 14, 8},
     {45, 60, 100, 120, 140, 190, 150, 100, 160, 110, 70, 40}},
    {"Manaus (Ponta Pelada Airport)",
     "BR82331",
     -3.1333,
     "-60.0167",
     {26, 26, 26, 26.5, 26.5, 26.5, 26.8, 27.5, 28, 28, 27.5, 27},
     {260, 290, 310, 290, 220, 110, 90, 60, 80, 110, 180, 220}},
    {"Singapore Changi International Airport",
     "SG48698",
     1.35,
     "103.9833",
     {26.5, 27, 27.5, 28, 28.3, 28.3, 28, 28, 27.8, 27.6, 27, 26.5},
     {240, 150, 180, 170, 170, 140, 150, 150, 130, 160, 250, 290}},
    {"Alice Springs Airport",
     "AU015590",
     -23.7951,
     "133.889",
     {29, 28, 25, 20, 16, 12, 12, 14, 18, 23, 26, 28},
     {40, 45, 30, 18, 18, 13, 10, 8, 8, 20, 28, 38}},
    {"Tromsø",
     "NO90450",
     69.6489,
     "18.9551",
     {-4, -4, -3, 0, 4, 8, 11, 10, 6, 2, -1, -3},
     {95, 85, 90, 60, 45, 55, 75, 80, 100, 130, 100, 110}},
    {"PLAINFIELD EXPERIMENTAL FARM",
     "",
     40.5,
     "",
     {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3},
     {40, 35, 45, 50, 45, 30, 20, 25, 35, 45, 50, 45}},
    {"Niamey-Aéroport",
     "NE61052",
     13.4817,
     "2.1703",
     {24, 27, 31, 33, 33, 31, 28, 27, 28, 30, 28, 25},
     {0, 0, 3, 8, 35, 70, 150, 190, 90, 15, 1, 0}},
};

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Thirty years of each climate, varied from year to year the same way on
// every run.
std::string StationTable() {
  // Each station its own WHC, or the run's: the page has a WHC column.
  constexpr const char* kWhcs[] = {"75", "", "312.5", "150"};
  std::string csv = "station,code,year,latitude,longitude,whc";
  for (int m = 1; m <= 12; ++m) csv += (m < 10 ? ",t0" : ",t") + std::to_string(m);
  for (int m = 1; m <= 12; ++m) csv += (m < 10 ? ",p0" : ",p") + std::to_string(m);
  csv += "\n";
  std::uint32_t state = 20240611u;
  const auto unit = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;
  };
  std::size_t station = 0;
  for (const Climate& c : kClimates) {
    const char* whc = kWhcs[station++ % std::size(kWhcs)];
    for (int year = 1961; year <= 1990; ++year) {
      const double wetness = 0.6 + 0.8 * unit(), warmth = 1.6 * unit() - 0.8;
      csv.append("\"").append(c.name).append("\",").append(c.code).append(",");
      csv.append(std::to_string(year)).append(",").append(std::to_string(c.latitude));
      csv.append(",").append(c.longitude).append(",").append(whc);
      for (const double t : c.temperature) csv.append(",").append(Fixed(t + warmth));
      for (const double p : c.precipitation)
        csv.append(",").append(Fixed(p * wetness * (0.7 + 0.6 * unit())));
      csv += "\n";
    }
  }
  return csv;
}

// `labels`: the texts of the pictures' label columns, heads included.
void ExpectRight(const Findings& f, const std::string& page, int width, long stations, long placed,
                 const std::string& unplaced, long labels) {
  const std::string where = page + " at " + std::to_string(width) + " px";
  ASSERT_EQ(f.failure, "") << where;
  // Another font would measure differently: the result holds for this one.
  EXPECT_EQ(FirstFamily(f.Fact("font")), "DejaVu Sans") << where << ": " << f.Fact("font");
  EXPECT_EQ(f.Count("rows"), stations) << where;
  EXPECT_GT(f.Count("columns"), 0) << where;
  EXPECT_EQ(f.Count("cells"), stations * f.Count("columns")) << where << ": every cell measured";
  EXPECT_EQ(f.Count("points"), placed) << where;
  EXPECT_EQ(f.Fact("unplaced"), unplaced) << where;
  EXPECT_EQ(f.Count("pictures"), stations) << where << ": every picture embedded";
  EXPECT_EQ(f.Count("labels"), labels) << where;
  for (const std::string& problem : f.problems) ADD_FAILURE() << where << ": " << problem;
}

TEST(PageLayoutInBrowser, TableMapAndPicturesAreRightAtEveryWidth) {
  if (LeftOut()) GTEST_SKIP() << "left out by SMR_SETUP_EXTRA=0";
  ASSERT_EQ(Missing(), "");
  testing_support::TempDir dir;
  dir.Write("stations.csv", StationTable());
  const testing_support::ProcessResult batch = testing_support::RunProgram(
      testing_support::BuiltProgram("batch/smr-batch"),
      {"--quiet", "--plots", "pictures", "--html", "stations.html", "stations.csv"}, dir.path(),
      "");
  ASSERT_EQ(batch.exitStatus, 0) << batch.errors;
  // The pictures of the accented names, spelt in ASCII.
  for (const char* file :
       {"Quinta_do_Vale_do_Guadiana_Evora.svg", "Osaka_Meteorological_Observatory.svg",
        "Tromso.svg", "Niamey-Aeroport.svg"})
    EXPECT_TRUE(dir.Exists(std::string("pictures/") + file)) << file;
  long placed = 0;
  std::string unplaced;
  for (const Climate& c : kClimates) {
    if (*c.longitude != '\0') {
      ++placed;
    } else {
      unplaced += (unplaced.empty() ? "" : " | ") + std::string(c.name);
    }
  }
  constexpr long kStations = std::size(kClimates);
  for (const int width : kWidths) {
    // Sorted on arrival, so that one head carries its arrow from the start.
    ExpectRight(Measure(dir, "stations.html", width, "#sort=-latitude"), "stations.html", width,
                kStations, placed, unplaced, kStations * (3 + 3 * 30));
  }
}

TEST(PageLayoutInBrowser, ExamplePageIsRightAtEveryWidth) {
  if (LeftOut()) GTEST_SKIP() << "left out by SMR_SETUP_EXTRA=0";
  ASSERT_EQ(Missing(), "");
  testing_support::TempDir dir;
  const testing_support::ProcessResult batch = testing_support::RunProgram(
      testing_support::BuiltProgram("batch/smr-batch"),
      {"--quiet", "--html", "example.html", "--stations", "stations.csv",
       testing_support::SourceFile("examples/climate.dat")},
      dir.path(), "");
  ASSERT_EQ(batch.exitStatus, 0) << batch.errors;
  // The station table says which stations have a longitude.
  std::istringstream table(dir.Read("stations.csv"));
  std::string line;
  std::getline(table, line);
  ASSERT_TRUE(line.starts_with("station,code,latitude,longitude,")) << line;
  long stations = 0, placed = 0, labels = 0;
  std::string unplaced;
  while (std::getline(table, line)) {
    ++stations;
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    ASSERT_GE(fields.size(), 7u) << line;
    labels += 3 + 3 * std::stol(fields[6]);  // the heads and each year's three labels
    if (fields[3].empty()) {
      unplaced += (unplaced.empty() ? "" : " | ") + fields[0];
    } else {
      ++placed;
    }
  }
  for (const int width : kWidths)
    ExpectRight(Measure(dir, "example.html", width), "example.html", width, stations, placed,
                unplaced, labels);
}

TEST(StationPictureInBrowser, EveryLabelEndsBeforeTheFirstDayCell) {
  if (LeftOut()) GTEST_SKIP() << "left out by SMR_SETUP_EXTRA=0";
  ASSERT_EQ(Missing(), "");
  // Thirty years take every moisture and every temperature regime name in
  // turn, and the widest years there are.
  smr::StationResult station = ExampleStation("EVERY REGIME NAME", 30, 1961);
  for (std::size_t y = 0; y < station.years.size(); ++y) {
    station.years[y].moistureRegime = kMoistureRegimes[y % kMoistureRegimes.size()];
    station.years[y].temperatureRegime = kTemperatureRegimes[y % kTemperatureRegimes.size()];
  }
  station.years[0].record.year = -32768;
  station.years[1].record.year = 32767;
  const std::string svg = StationSvg(station);
  testing_support::TempDir dir;
  dir.Write("picture.html", "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n" +
                                svg.substr(svg.find("<svg ")) + "</body></html>\n");
  const Findings f = Measure(dir, "picture.html", 1024);
  ASSERT_EQ(f.failure, "");
  EXPECT_EQ(f.Count("pictures"), 1);
  EXPECT_EQ(f.Count("labels"), 3 + 3 * 30) << "the heads and the three labels of every year";
  for (const std::string& problem : f.problems) ADD_FAILURE() << problem;
}

}  // namespace
}  // namespace plots
