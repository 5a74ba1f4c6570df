/*
 * Checks the map by the text it produces: FrameFor's numbers are compared directly, while
 * StationMap is filled through Add and its Html() string is searched for exact fragments. Expected
 * pixel positions are worked out by hand from the frame, so a change of plot size, corner or
 * attribute order shows up here. MapStationOf is tested with and without facts, and RegimeColour
 * against the calendar's StateColour, which ties the two pictures' palettes together.
 */
#include "plots/station_map.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "plots/regime_colours.h"
#include "plots/svg_calendar.h"
#include "plots/test_fixtures.h"

namespace plots {
namespace {

// Takes its arguments in the order of MapStation's fields, because the aggregate is filled by
// position; reordering the struct would mix up latitude and longitude without a compile error.
MapStation Station(std::size_t index, const char* name, double latitude,
                   std::optional<double> longitude, smr::MoistureRegime regime) {
  return {index, name, latitude, longitude, regime};
}

TEST(MapFrame, StationsExtentWithAMarginOnGraticuleLines) {
  struct Case {
    const char* label;
    std::vector<double> longitudes, latitudes;
    MapFrame expected;
  };
  const Case kCases[] = {
      // 340° wide: a margin of 17° reaches the globe's edges; 15° lines
      // would lie 26.7 px apart, 30° ones 53.3 px.
      {"across the globe", {-170, 170}, {-80, 80}, {-180, 180, -90, 90, 30, 640.0 / 360}},
      // 12.3° by 6.4°: a margin of 1°; 1° lines 35.6 px apart, 2° ones 64 px
      // on -12..6 by 36..46 (the height decides: 320 / 10).
      {"a region", {-9.1, -7.9, 3.2}, {37.0, 38.6, 43.4}, {-12, 6, 36, 46, 2, 32}},
      // One station: 1° around it.
      {"one station", {10}, {50}, {9, 11, 49, 51, 1, 160}},
      // The margin stops at the pole.
      {"by the pole", {0}, {89.5}, {-1, 1, 88, 90, 1, 160}},
  };
  // The sides are whole degrees and must match exactly. The scale may be a quotient with no exact
  // binary form, such as 640.0 / 360, so it is compared within a few units in the last place.
  for (const Case& c : kCases) {
    const MapFrame f = FrameFor(c.longitudes, c.latitudes);
    EXPECT_EQ(f.west, c.expected.west) << c.label;
    EXPECT_EQ(f.east, c.expected.east) << c.label;
    EXPECT_EQ(f.south, c.expected.south) << c.label;
    EXPECT_EQ(f.north, c.expected.north) << c.label;
    EXPECT_EQ(f.step, c.expected.step) << c.label;
    EXPECT_DOUBLE_EQ(f.scale, c.expected.scale) << c.label;
  }
}

TEST(StationMap, DrawsEachStationWhereItIsInItsRegimesColour) {
  StationMap map;
  // Only these first two have a usable position, so they alone set the frame: 10..12° by 48..50°
  // with the 1° margin gives 4° each way, and 320 px / 4 makes 80 px a degree.
  map.Add(Station(1, "NORTH", 50, 10, smr::MoistureRegime::Xeric));
  map.Add(Station(2, "SOUTH <&>", 48, 12, smr::MoistureRegime::Udic));
  map.Add(Station(3, "NOWHERE", 40, std::nullopt, smr::MoistureRegime::Ustic));
  map.Add(Station(4, "BEYOND THE POLE", 95.5, 10, smr::MoistureRegime::Ustic));  // a classic record
  const std::string html = map.Html();
  // 9..13° by 47..51°, 80 px a degree, the frame's corner at (56, 10).
  struct Point {
    const char* station;
    const char* regime;
    const char* cx;
    const char* cy;
    std::string_view fill;
  };
  const Point kPoints[] = {
      {"s1", "XERIC", "136", "90", "#d6a05c"},  // 56 + 1 × 80, 10 + 1 × 80
      {"s2", "UDIC", "296", "250", "#4a9a8c"},  // 56 + 3 × 80, 10 + 3 × 80
  };
  // The fragment fixes the order of the attributes as well as their values, so moving cx before
  // data-regime would fail here although the picture stays the same.
  for (const Point& p : kPoints) {
    const std::string circle = "<circle data-station=\"" + std::string(p.station) +
                               "\" data-regime=\"" + p.regime + "\" cx=\"" + p.cx + "\" cy=\"" +
                               p.cy + "\" r=\"4.5\" fill=\"" + std::string(p.fill) + "\"";
    EXPECT_NE(html.find(circle), std::string::npos) << p.station << "\n" << html;
    EXPECT_NE(html.find("<a href=\"#" + std::string(p.station) + "\"><circle"), std::string::npos)
        << p.station;
  }
  // This holds only while the legend's swatches are not circles: with two regimes in the legend,
  // round swatches would raise the count to 4.
  EXPECT_EQ(Count(html, "<circle "), 2u) << "no point for an unknown or impossible position";
  EXPECT_NE(html.find("<title>SOUTH &lt;&amp;&gt;: UDIC, 48° N 12° E</title>"), std::string::npos);
  // The graticule, a line a degree, labelled.
  for (const char* line :
       {"data-longitude=\"9\" x1=\"56\"", "data-longitude=\"13\" x1=\"376\"",
        "data-latitude=\"51\" x1=\"56\" y1=\"10\"", "data-latitude=\"47\" x1=\"56\" y1=\"330\""})
    EXPECT_NE(html.find(line), std::string::npos) << line;
  // Both edges of the frame carry a line, hence 5 lines for 4 degrees: 9, 10, 11, 12 and 13.
  EXPECT_EQ(Count(html, "data-longitude="), 5u);
  EXPECT_EQ(Count(html, "data-latitude="), 5u);
  for (const char* label : {">9° E</text>", ">13° E</text>", ">47° N</text>", ">51° N</text>"})
    EXPECT_NE(html.find(label), std::string::npos) << label;
  // The legend has the regimes on the map, with their counts.
  EXPECT_NE(html.find("data-legend=\"XERIC\""), std::string::npos);
  EXPECT_NE(html.find(">XERIC (1)</text>"), std::string::npos);
  EXPECT_NE(html.find(">UDIC (1)</text>"), std::string::npos);
  // Station 3 and station 4 are Ustic but not drawn, so their regime must not reach the legend.
  EXPECT_EQ(html.find("data-legend=\"USTIC\""), std::string::npos) << "none on the map";
  // The others are listed under it, linked to their rows, in page order.
  EXPECT_NE(html.find("<ul id=\"unplaced\"><li><a href=\"#s3\">NOWHERE</a></li>"
                      "<li><a href=\"#s4\">BEYOND THE POLE</a></li></ul>"),
            std::string::npos)
      << html;
  // An absent fragment would give npos, the largest value, so a missing closing tag fails this
  // comparison too.
  EXPECT_LT(html.find("</svg>"), html.find("id=\"unplaced\""));
}

TEST(StationMap, SaysWhenNoStationCanBeDrawnAndHowManyItLeftOut) {
  // An empty map yields an empty string, without even the heading; a map with only unplaced
  // stations, as below, still yields a section.
  EXPECT_EQ(StationMap().Html(), "") << "no stations, no map";

  StationMap nowhere;
  nowhere.Add(Station(1, "A", 10, std::nullopt, smr::MoistureRegime::Udic));
  const std::string html = nowhere.Html();
  EXPECT_EQ(html.find("<svg"), std::string::npos);
  EXPECT_NE(html.find("No station has a longitude"), std::string::npos);
  EXPECT_NE(html.find("<li><a href=\"#s1\">A</a></li>"), std::string::npos);

  StationMap many;
  // The remainder keeps latitudes within 0..89, so no station is turned away for its position.
  // Many share a point, since there are just 90 different ones, and each mapped station must still
  // get its own circle.
  for (std::size_t i = 1; i <= kMappedStations + 5; ++i)
    many.Add(Station(i, "S", static_cast<double>(i % 90), 0.0, smr::MoistureRegime::Udic));
  const std::string big = many.Html();
  EXPECT_EQ(Count(big, "<circle "), kMappedStations);
  EXPECT_NE(big.find("The map takes the first 10000 of the 10005 stations."), std::string::npos);
}

TEST(MapStationOf, TakesTheFactsOrTheFirstRecord) {
  const smr::StationResult station = ExampleStation("RECORD NAME", 3, 1971, 'S');
  const StationFacts facts{"C1", -12.5, 130.25, " Whole Name "};
  // The name is given with spaces at both ends to show that it comes back trimmed, and the index 7
  // to show that it is passed through unchanged.
  const std::optional<MapStation> given = MapStationOf(station, 7, &facts);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->index, 7u);
  EXPECT_EQ(given->name, "Whole Name");
  EXPECT_EQ(given->latitude, -12.5);
  EXPECT_EQ(given->longitude, 130.25);
  EXPECT_EQ(given->regime, station.stationRegime);

  const std::optional<MapStation> record = MapStationOf(station, 1, nullptr);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "RECORD NAME");
  EXPECT_EQ(record->latitude, -38.75);  // 38°45′ S
  EXPECT_FALSE(record->longitude);

  // Having facts is not enough: with a name and position at hand, the missing years alone make the
  // result empty.
  EXPECT_FALSE(MapStationOf(smr::StationResult{}, 1, &facts)) << "no years, no regime";
}

TEST(RegimeColour, TheCalendarsStatesForTheirRegimesAndDistinctForAll) {
  EXPECT_EQ(RegimeColour(smr::MoistureRegime::Aridic), StateColour(1)) << "completely dry";
  EXPECT_EQ(RegimeColour(smr::MoistureRegime::Udic), StateColour(2)) << "partly dry";
  EXPECT_EQ(RegimeColour(smr::MoistureRegime::Perudic), StateColour(3)) << "completely moist";
  // The set holds views, not copies, so it relies on the characters behind each colour outliving
  // the loop.
  std::set<std::string_view> colours;
  for (const smr::MoistureRegime regime : kMoistureRegimes) {
    const std::string_view colour = RegimeColour(regime);
    EXPECT_TRUE(std::regex_match(std::string(colour), std::regex("#[0-9a-f]{6}"))) << colour;
    colours.insert(colour);
  }
  // Two regimes with the same colour would collapse into one element and leave the set smaller
  // than the list.
  EXPECT_EQ(colours.size(), kMoistureRegimes.size());
}

}  // namespace
}  // namespace plots
