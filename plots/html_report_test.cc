/*
 * Checks the HTML report as text: each test builds pieces of the page with the head, row and end
 * functions, then searches them for exact markup. Stations come from the ExampleStation fixture,
 * with fields overwritten where a cell needs a known value. The expected strings fix escaping,
 * number formats, sort keys and cell order, so a change to the page's markup usually has to be
 * made here too.
 */
#include "plots/html_report.h"

#include <gtest/gtest.h>

#include <string>

#include "model/station_summary.h"
#include "plots/escape.h"
#include "plots/station_text.h"
#include "plots/svg_calendar.h"
#include "plots/test_fixtures.h"

namespace plots {
namespace {

// The name cell ends in </a></td> because a link is passed. Two escapers are at work: the name
// goes through markup escaping, the link through percent-encoding. Counting over the whole page
// also covers the picture drawn for the row, where the name could appear again.
TEST(HtmlReport, EscapesHostileStationTexts) {
  std::string page = HtmlPageHead(smr::ModelConstants{}, 200);
  smr::StationResult station = ExampleStation("<script>&\"'", 2, 1970);
  const std::string piece = HtmlStationRows(station, 1, true, {}, "x\"><script>.svg");
  page += piece + HtmlPageEnd(1, 1, StationMap{});
  EXPECT_NE(piece.find(">&lt;script&gt;&amp;&quot;&#39;</a></td>"), std::string::npos);
  EXPECT_NE(piece.find("href=\"x%22%3E%3Cscript%3E.svg\""), std::string::npos);
  EXPECT_EQ(Count(page, "<script"), 1u) << "only the page's own script";
  EXPECT_EQ(Count(page, "<b>"), 0u);
}

// A colon is encoded, so no scheme can form, and a slash is kept except as the second character:
// "//elsewhere" becomes "/%2Felsewhere", a path rather than a host. The question mark and hash are
// encoded too, so they stay part of the file name.
TEST(HtmlReport, LinksAreFilePathsOnly) {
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
    const std::string row = HtmlStationRows(ExampleStation("LINKED", 1, 1970), 1, true, {}, c.href);
    EXPECT_NE(row.find(c.expected), std::string::npos) << c.href;
  }
}

// The constants are printed with %g, so 150.0 shows as 150 and 1.0 as 1. The "<" after "FCD 1" is
// the start of the closing paragraph tag, which shows that no decimals and no WHC note follow.
TEST(HtmlReport, HeadGivesTheConstantsAndThePictureLimit) {
  smr::ModelConstants constants;
  constants.wtc = 150.0f;
  constants.fc = 1.5f;
  constants.fcd = 1.0f;
  const std::string head = HtmlPageHead(constants, 2);
  EXPECT_TRUE(head.starts_with("<!DOCTYPE html>\n"));
  EXPECT_NE(head.find("<title>Soil moisture regimes</title>"), std::string::npos);
  EXPECT_NE(head.find("WTC 150 mm"), std::string::npos);
  EXPECT_NE(head.find("FC 1.5 °C"), std::string::npos);
  EXPECT_NE(head.find("FCD 1<"), std::string::npos);
  EXPECT_NE(head.find("embedded for the first 2 stations"), std::string::npos);
  // The full list has 23 columns; the WHC column is left out because withWhc defaults to false.
  EXPECT_EQ(Count(head, "<th data-key="), 22u) << "eight columns and fourteen conditions";
  // The legend names N and every condition column.
  EXPECT_NE(head.find("<dt>N</dt><dd>the number of years simulated</dd>"), std::string::npos);
  // Matching the closing tag as well keeps condition 1 from also counting 10 to 14.
  for (int c = 1; c <= 14; ++c) {
    EXPECT_EQ(Count(head, "<dt>" + std::to_string(c) + "</dt><dd>"), 1u) << c;
  }
  EXPECT_NE(head.find("<dt>7</dt><dd>every month&#39;s precipitation"), std::string::npos)
      << "escaped";
}

TEST(HtmlReport, EmbedsThePictureOnlyWhenAsked) {
  struct Case {
    const char* name;
    std::size_t index;
    std::string svg;
    const char* href;
    bool embed;
  };
  // This picture is of a station with two years from 1961, while the row below is built from three
  // years from 1971. Finding it in the row therefore shows that the picture passed in was used and
  // not one drawn afresh.
  const smr::StationResult given = ExampleStation("GIVEN", 2, 1961);
  const Case kCases[] = {
      {"DRAWN HERE", 1, "", "", true},
      {"GIVEN", 2, StationSvg(given), "plots/GIVEN.svg", true},
      {"LINKED ONLY", 3, "", "plots/LINKED ONLY.svg", false},
      {"NEITHER", 4, "", "", false},
  };
  for (const Case& c : kCases) {
    const smr::StationResult station = ExampleStation(c.name, 3, 1971);
    const std::string piece = HtmlStationRows(station, c.index, c.embed, c.svg, c.href);
    EXPECT_TRUE(piece.starts_with("<tbody id=\"s" + std::to_string(c.index) + "\"><tr")) << c.name;
    EXPECT_EQ(Count(piece, "<tr class=\"station\">"), 1u) << c.name;
    EXPECT_EQ(Count(piece, "<svg "), c.embed ? 1u : 0u) << c.name;
    // An XML declaration is not valid inside an HTML body, so the row drops it from a picture
    // before embedding it.
    EXPECT_EQ(piece.find("<?xml"), std::string::npos) << c.name;
    EXPECT_EQ(Count(piece, "<a href="), *c.href != '\0' ? 1u : 0u) << c.name;
    if (c.embed) {
      // The picture is the one given, else this station's own.
      const std::string& expected = c.svg.empty() ? StationSvg(station) : c.svg;
      // The comparison starts at the svg element, since whatever precedes it, such as the
      // declaration, may be missing from the row.
      const std::string svg = expected.substr(expected.find("<svg "));
      EXPECT_NE(piece.find(svg), std::string::npos) << c.name;
    }
  }
}

// Only a count of exactly one takes the singular, so zero reads "0 stations". The map is empty
// here, which must not disturb the closing tags or add a second script.
TEST(HtmlReport, EndGivesTheCountsAndTheScript) {
  struct Case {
    std::size_t stations, embedded;
    const char* expected;
  };
  const Case kCases[] = {
      {4, 2, "4 stations, 2 with the picture in this page."},
      {1, 1, "1 station, 1 with the picture in this page."},
      {0, 0, "0 stations, 0 with the picture in this page."},
  };
  for (const Case& c : kCases) {
    const std::string tail = HtmlPageEnd(c.stations, c.embedded, StationMap{});
    EXPECT_TRUE(tail.starts_with("</table>\n")) << c.expected;
    EXPECT_NE(tail.find(c.expected), std::string::npos) << c.expected;
    EXPECT_EQ(Count(tail, "<script>"), 1u) << c.expected;
    EXPECT_TRUE(tail.ends_with("</body>\n</html>\n")) << c.expected;
  }
}

TEST(HtmlReport, StationRowCells) {
  smr::StationResult station = ExampleStation("ROW", 4, 1961, 'S');
  station.stationRegime = smr::MoistureRegime::Xeric;
  // The regimes are arranged so that the iso form of this kind holds in two years, and its plain
  // form and Frigid in one each. Iso and plain must be counted apart for "ISO" to win by two to
  // one to one. They have to be set before the summary is computed from the station.
  const smr::TemperatureClass kind = station.years[2].temperatureRegime.kind;
  station.years[2].temperatureRegime = {kind, true};
  station.years[3].temperatureRegime = {kind, true};
  station.years[1].temperatureRegime = {kind, false};
  station.years[0].temperatureRegime = {smr::TemperatureClass::Frigid, false};
  // one each; the iso one has two
  station.summary = smr::model::SummariseStation(station);
  // The frequencies and the bold flags are set independently, since the row takes the bold class
  // from the flag and does not work it out from the percentage. The last value shows the rounding:
  // 33.3333 is kept in data-v for sorting, but the cell reads 33.3.
  station.conditionFrequencies = {50.0f, 25.0f, 75.0f, 0.0f, 100.0f, 12.5f, 0.0f,
                                  0.0f,  0.0f,  0.0f,  0.0f, 0.0f,   0.0f,  33.3333f};
  station.frequentConditions = {true,  false, true,  false, true,  false, false,
                                false, false, false, false, false, false, false};
  const std::string row = HtmlStationRows(station, 1, true);
  // The latitude is stored as -38.75 for sorting and shown in degrees and minutes: 0.75 of a
  // degree is 45 minutes, and the sign becomes S. The longitude's empty data-v is what the script
  // sorts as minus infinity.
  const std::string expected =
      "<tr class=\"station\"><td>ROW</td><td></td>"  // no facts: no code
      "<td class=\"n\" data-v=\"-38.7500\">38°45′ S</td><td class=\"n\" data-v=\"\"></td>"
      "<td class=\"n\" data-v=\"1961.0000\">1961–1964</td>"
      "<td class=\"n\" data-v=\"4.0000\">4</td><td><span class=\"sw r2\"></span>XERIC</td>"
      "<td>ISO " +
      std::string(smr::RegimeName(kind)) +
      "</td>"
      "<td class=\"n f\" data-v=\"50.0000\">50.0</td><td class=\"n\" data-v=\"25.0000\">25.0</td>";
  EXPECT_NE(row.find(expected), std::string::npos) << row.substr(0, 600);
  EXPECT_NE(row.find("<td class=\"n\" data-v=\"33.3333\">33.3</td></tr>"), std::string::npos);
  // With the input's facts, their code and coordinates.
  const StationFacts facts{"EX01", -38.75, std::nullopt, "ROW"};
  // With facts the same latitude is shown in decimal degrees. Trailing zeros are trimmed, 38.7500
  // to 38.75, and there is no title because nothing was cut from the given value.
  const std::string withFacts = HtmlStationRows(station, 1, true, {}, {}, &facts);
  EXPECT_NE(
      withFacts.find("<td>ROW</td><td>EX01</td><td class=\"n\" data-v=\"-38.7500\">38.75° S</td>"),
      std::string::npos)
      << withFacts.substr(0, 600);

  // A single year has no frequencies: empty cells that sort first.
  const std::string single = HtmlStationRows(ExampleStation("ONE", 1, 1990), 2, true);
  // The key -1 lies below 0, the lowest percentage, so such a station does not mix with those
  // whose condition never held.
  EXPECT_EQ(Count(single, "<td class=\"n\" data-v=\"-1.0000\"></td>"), 14u);
}

// The facts take precedence over the record: the station is built in the southern hemisphere, yet
// a facts latitude of 40.5 shows as N. An empty facts name falls back to the record's name, ROW.
TEST(HtmlReport, StationRowShowsTheFactsAsGiven) {
  const smr::StationResult station = ExampleStation("ROW", 2, 1961, 'S');
  struct Case {
    StationFacts facts;
    const char* cells;
  };
  const Case kCases[] = {
      {{"USW00094846", -25.995, -80.3, ""},
       "<td>ROW</td><td>USW00094846</td><td class=\"n\" data-v=\"-25.9950\">25.995° S</td>"},
      {{"<72530>", 40.5, std::nullopt, ""},
       "<td>ROW</td><td>&lt;72530&gt;</td><td class=\"n\" data-v=\"40.5000\">40.5° N</td>"},
      // The whole name, past the record's 16 columns, trimmed and escaped.
      {{"C1", 10.0, 20.0, " ROW <North> & \"Far\" Ridge "},
       "<td>ROW &lt;North&gt; &amp; &quot;Far&quot; Ridge</td><td>C1</td>"},
  };
  for (const Case& c : kCases) {
    const std::string row = HtmlStationRows(station, 1, true, {}, {}, &c.facts);
    EXPECT_NE(row.find(c.cells), std::string::npos) << row.substr(0, 400);
    // The expected name comes from the same helper the row uses, so these two checks are about
    // where the name appears; its exact text is fixed by the cells above.
    const std::string name = EscapeMarkup(PictureNameText(station, &c.facts));
    EXPECT_NE(row.find("<summary>calendar of " + name + "</summary>"), std::string::npos)
        << c.cells;
    // Without embedding there is no calendar row, so the name cell's link is the way to the
    // picture.
    const std::string linked = HtmlStationRows(station, 1, false, {}, "s.svg", &c.facts);
    EXPECT_NE(linked.find("<a href=\"s.svg\">" + name + "</a></td>"), std::string::npos)
        << linked.substr(0, 400);
    // The embedded picture carries them too.
    EXPECT_NE(row.find(EscapeMarkup(FactsText(c.facts))), std::string::npos) << c.cells;
  }
}

}  // namespace
}  // namespace plots
