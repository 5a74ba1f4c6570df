/*
 * Checks that the layout table, the edit list derived from it and the fixed-column reader agree on
 * where each value lies. Constants are pinned at compile time; the first test then walks the
 * record layer's program beside kClimateValues, and the last builds a full line from the table and
 * parses it back. Both index by a value's place in the record, so the sequences they pair must
 * have equal length before the walk starts.
 */
#include "input/climate_record_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "input/station_year.h"
#include "records/edit_list.h"

namespace smr::input {
namespace {

// The edit list as the record has always been read, pinned at compile time.
static_assert(kStationYearLayout == "(A16,A4,2I2,A1,2I2,A1,25F5.1,2I3,2A1)");
// Thirteen single fields and two of twelve months: 13 + 24.
static_assert(kClimateValueCount == 37);
// Temperature starts at column 96, so December is at 95 + 5 * 11 = 150 and the end at 95 + 60 =
// 155, the offset of the year.
static_assert(LayoutOf(ClimateField::Temperature).At(11) == 150 &&
              LayoutOf(ClimateField::Temperature).End() == 155);

// The record layer's reading of the derived list: one descriptor per value,
// of the kind, width and decimals the table gives, at the table's columns.
TEST(ClimateRecordLayout, EditListReadsEveryValueAtItsColumns) {
  const smr::records::EditList list(kStationYearLayout);
  ASSERT_EQ(list.program().size(), kClimateValues.size());
  std::size_t at = 0;
  for (std::size_t i = 0; i < kClimateValues.size(); ++i) {
    const FieldLayout& field = LayoutOf(kClimateValues[i].field);
    const smr::records::Descriptor& d = list.program()[i];
    const std::string label = ValueName(kClimateValues[i].field, kClimateValues[i].month);
    switch (field.kind()) {
      case EditKind::Chars:
        EXPECT_EQ(d.kind, smr::records::DescriptorKind::Chars) << label;
        break;
      case EditKind::Integer:
        EXPECT_EQ(d.kind, smr::records::DescriptorKind::Integer) << label;
        break;
      case EditKind::Real:
        EXPECT_EQ(d.kind, smr::records::DescriptorKind::Fixed) << label;
        break;
    }
    EXPECT_EQ(static_cast<std::size_t>(d.width), field.width) << label;
    EXPECT_EQ(static_cast<std::size_t>(d.decimals), field.decimals()) << label;
    // The running sum of the parsed widths must meet the table's own offset, so a shifted column
    // fails at the first value it moves.
    EXPECT_EQ(field.At(kClimateValues[i].month), at) << label;
    at += static_cast<std::size_t>(d.width);
  }
  EXPECT_EQ(at, kClimateRecordColumns);
}

TEST(ClimateRecordLayout, NamesValuesAsMessagesShowThem) {
  struct Case {
    ClimateField field;
    std::size_t month;
    const char* name;
  };
  const Case kCases[] = {
      {ClimateField::LatitudeDegrees, 0, "latitude degrees"},
      {ClimateField::Year, 0, "year"},
      {ClimateField::Precipitation, 0, "precipitation of January"},
      {ClimateField::Temperature, 11, "temperature of December"},
  };
  for (const Case& c : kCases) EXPECT_EQ(ValueName(c.field, c.month), c.name) << c.name;
}

// Every value written into its own columns, numbered by its place in the
// record, lands in its own field of the record: the reader's items follow
// the table.
TEST(ClimateRecordLayout, ReaderTakesEveryValueFromItsColumns) {
  const std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJK";
  ASSERT_EQ(kLetters.size(), kClimateValues.size());
  std::string line(kClimateRecordColumns, ' ');
  for (std::size_t i = 0; i < kClimateValues.size(); ++i) {
    const FieldLayout& field = LayoutOf(kClimateValues[i].field);
    char text[32];
    switch (field.kind()) {
      case EditKind::Chars:
        // The text is padded with blanks to the field's width, so the station name becomes 'a' and
        // 15 blanks. The hemisphere gets a real S instead of 'e', the letter of its place.
        std::snprintf(text, sizeof text, "%-*c", static_cast<int>(field.width),
                      field.field == ClimateField::Hemisphere ? 'S' : kLetters[i]);
        break;
      case EditKind::Integer:
        std::snprintf(text, sizeof text, "%*zu", static_cast<int>(field.width), i);
        break;
      case EditKind::Real:
        // Two columns are kept for ".5": place 9 in five columns gives two blanks and 9.5.
        std::snprintf(text, sizeof text, "%*zu.5", static_cast<int>(field.width) - 2, i);
        break;
    }
    line.replace(field.At(kClimateValues[i].month), field.width, text);
  }
  ClassicRecord r;
  ASSERT_EQ(ParseClassicRecord(line, r), ReadOutcome::Record) << line;
  EXPECT_EQ(r.stationName, "a               ");
  EXPECT_EQ(r.stationCode, "b   ");
  EXPECT_EQ(r.latitudeDegrees, 2);
  EXPECT_EQ(r.latitudeMinutes, 3);
  EXPECT_EQ(r.hemisphere, 'S');
  EXPECT_EQ(r.longitudeDegrees, 5);
  EXPECT_EQ(r.longitudeMinutes, 6);
  EXPECT_EQ(r.longitudeLetter, 'h');
  EXPECT_EQ(r.elevation, 8.5f);
  // Precipitation takes places 9 to 20 and temperature 21 to 32; halves are exact in a float, so
  // plain equality holds.
  for (std::size_t m = 0; m < 12; ++m) {
    EXPECT_EQ(r.precipitation[m], static_cast<float>(9 + m) + 0.5f) << m;
    EXPECT_EQ(r.temperature[m], static_cast<float>(21 + m) + 0.5f) << m;
  }
  EXPECT_EQ(r.year, 33);
  EXPECT_EQ(r.spareNumber, 34);
  EXPECT_EQ(r.unitsLetter, 'J');
  EXPECT_EQ(r.spareLetter, 'K');
}

}  // namespace
}  // namespace smr::input
