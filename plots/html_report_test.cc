#include "plots/html_report.h"

#include <gtest/gtest.h>

#include <string>

#include "plots/station_text.h"
#include "plots/svg_calendar.h"
#include "plots/test_fixtures.h"

namespace plots {
namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(HtmlReport, EscapesHostileStationTexts) {
  HtmlReport report;
  std::string page = report.Begin(smr::ModelConstants{});
  smr::StationResult station = ExampleStation("<script>&\"'", 2, 1970);
  const std::string piece = report.AddStation(station, {}, "x\"><script>.svg");
  page += piece + report.End();
  EXPECT_NE(piece.find(">&lt;script&gt;&amp;&quot;&#39;</a></td>"), std::string::npos);
  EXPECT_NE(piece.find("href=\"x%22%3E%3Cscript%3E.svg\""), std::string::npos);
  EXPECT_EQ(Count(page, "<script"), 1u) << "only the page's own script";
  EXPECT_EQ(Count(page, "<b>"), 0u);
}

TEST(HtmlReport, LinksAreFilePathsOnly) {
  HtmlReport report;
  (void)report.Begin(smr::ModelConstants{});
  struct Case {
    const char* href;
    const char* expected;
  };
  const Case kLinks[] = {
      {"plots/A B.svg", "href=\"plots/A%20B.svg\""},
      {"javascript:alert(1)", "href=\"javascript%3Aalert%281%29\""},
      {"//elsewhere/x.svg", "href=\"/%2Felsewhere/x.svg\""},
      {"/tmp/run/x.svg?a#b", "href=\"/tmp/run/x.svg%3Fa%23b\""},
  };
  for (const Case& c : kLinks) {
    const std::string row = report.AddStation(ExampleStation("LINKED", 1, 1970), {}, c.href);
    EXPECT_NE(row.find(c.expected), std::string::npos) << c.href;
  }
}

TEST(HtmlReport, EmbedsPicturesUpToItsLimitAndLinksTheRest) {
  HtmlOptions options;
  options.title = "Run of 3 & more";
  options.maxEmbeddedPictures = 2;
  HtmlReport report(options);
  smr::ModelConstants constants;
  constants.wtc = 150.0f;
  constants.fc = 1.5f;
  constants.fcd = 1.0f;
  const std::string head = report.Begin(constants);
  EXPECT_NE(head.find("<title>Run of 3 &amp; more</title>"), std::string::npos);
  EXPECT_NE(head.find("WTC 150 mm"), std::string::npos);
  EXPECT_NE(head.find("FC 1.5 °C"), std::string::npos);
  EXPECT_NE(head.find("FCD 1<"), std::string::npos);
  EXPECT_NE(head.find("embedded for the first 2 stations"), std::string::npos);

  struct Case {
    const char* name;
    std::string svg;
    const char* href;
    bool embeds;
  };
  const smr::StationResult given = ExampleStation("GIVEN", 2, 1961);
  const Case kCases[] = {
      {"DRAWN HERE", "", "", true},
      {"GIVEN", StationSvg(given), "plots/GIVEN.svg", true},
      {"LINKED ONLY", "", "plots/LINKED ONLY.svg", false},
      {"NEITHER", "", "", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(report.EmbedsNextPicture(), c.embeds) << c.name;
    const smr::StationResult station = ExampleStation(c.name, 3, 1971);
    const std::string piece = report.AddStation(station, c.svg, c.href);
    EXPECT_EQ(Count(piece, "<tr class=\"station\">"), 1u) << c.name;
    EXPECT_EQ(Count(piece, "<svg "), c.embeds ? 1u : 0u) << c.name;
    EXPECT_EQ(piece.find("<?xml"), std::string::npos) << c.name;
    if (c.embeds) {
      // The picture is the one given, else this station's own.
      const std::string& expected = c.svg.empty() ? StationSvg(station) : c.svg;
      const std::string svg = expected.substr(expected.find("<svg "));
      EXPECT_NE(piece.find(svg), std::string::npos) << c.name;
    }
  }
  const std::string tail = report.End();
  EXPECT_NE(tail.find("4 stations, 2 with the picture in this page."), std::string::npos);
  EXPECT_EQ(report.stationCount(), 4u);
}

TEST(HtmlReport, StationRowCells) {
  HtmlReport report;
  (void)report.Begin(smr::ModelConstants{});
  smr::StationResult station = ExampleStation("ROW", 4, 1961, 'S');
  station.stationRegime = smr::MoistureRegime::Xeric;
  const smr::TemperatureClass kind = station.years[2].temperatureRegime.kind;
  station.years[2].temperatureRegime = {kind, true};
  station.years[3].temperatureRegime = {kind, true};
  station.years[1].temperatureRegime = {kind, false};
  station.years[0].temperatureRegime = {smr::TemperatureClass::Frigid, false};
  // one each; the iso one has two
  station.conditionFrequencies = {50.0f, 25.0f, 75.0f, 0.0f, 100.0f, 12.5f, 0.0f,
                                  0.0f,  0.0f,  0.0f,  0.0f, 0.0f,   0.0f,  33.3333f};
  station.frequentConditions = {true,  false, true,  false, true,  false, false,
                                false, false, false, false, false, false, false};
  const std::string row = report.AddStation(station);
  const std::string expected =
      "<tr class=\"station\"><td>ROW</td>"
      "<td class=\"n\" data-v=\"-38.7500\">38°45′ S</td>"
      "<td class=\"n\" data-v=\"1961.0000\">1961–1964</td>"
      "<td class=\"n\" data-v=\"4.0000\">4</td><td>XERIC</td><td>ISO " +
      std::string(smr::RegimeName(kind)) +
      "</td>"
      "<td class=\"n f\" data-v=\"50.0000\">50.0</td><td class=\"n\" data-v=\"25.0000\">25.0</td>";
  EXPECT_NE(row.find(expected), std::string::npos) << row.substr(0, 600);
  EXPECT_NE(row.find("<td class=\"n\" data-v=\"33.3333\">33.3</td></tr>"), std::string::npos);

  // A single year has no frequencies: empty cells that sort first.
  const std::string single = report.AddStation(ExampleStation("ONE", 1, 1990));
  EXPECT_EQ(Count(single, "<td class=\"n\" data-v=\"-1.0000\"></td>"), 14u);
}

}  // namespace
}  // namespace plots
