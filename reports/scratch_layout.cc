/*
 * Builds the two scratch records from a simulated year and moves them to and from a record unit.
 * The Make functions copy the year's results into plain structs, with regime texts in classic
 * widths. For each struct one field walk visits the members in record order; run with AddOutItem
 * it yields the items of a write, with AddInItem the targets of a read. Writer and reader
 * therefore agree on the order, which must also match the edit list in the header, since items and
 * edit descriptors pair up by position.
 */
#include "reports/scratch_layout.h"

#include <string>
#include <vector>

#include "records/edit_list.h"
#include "records/fields.h"
#include "reports/classic_texts.h"

namespace reports {
namespace {

// The fields of the year summary record in record order, with the fixed
// length of each text field (0 for a number): the one list that both the
// writer's and the reader's items are made from.
template <class Summary, class Field>
void ForEachSummaryField(Summary& s, Field&& field) {
  // The walk follows kYearSummaryLayout: the first six fields take I3,A16,2F5.1,A4,A8, the next
  // ten share 10I3, and so on to L1 for recordValid. Moving a field here without changing the
  // layout would put it into another column.
  field(s.yearIndex, 0);
  field(s.stationName, 16);
  field(s.meanAnnualSoilTemperature, 0);
  field(s.summerSoilTemperature, 0);
  field(s.isoPrefix, 4);
  field(s.temperatureRegimeName, 8);
  field(s.daysDry, 0);
  field(s.daysPartlyDry, 0);
  field(s.daysMoist, 0);
  field(s.warmDaysDry, 0);
  field(s.warmDaysPartlyDry, 0);
  field(s.warmDaysMoist, 0);
  field(s.longestMoistRunYear, 0);
  field(s.longestMoistRunAbove8, 0);
  field(s.longestDryRunAfterSummerSolstice, 0);
  field(s.longestMoistRunAfterWinterSolstice, 0);
  field(s.moistureRegimeName, 8);
  field(s.summerHalfNotDryRun, 0);
  field(s.winterHalfNotDryRun, 0);
  field(s.summerHalfMoistRun, 0);
  field(s.winterHalfMoistRun, 0);
  // auto& keeps the constness of s, so the writer gets const references and the reader ones it can
  // store through.
  for (auto& days : s.summerHalfStateDays) field(days, 0);
  for (auto& days : s.winterHalfStateDays) field(days, 0);
  field(s.stationCode, 4);
  field(s.winterSoilTemperature, 0);
  field(s.latitudeDegrees, 0);
  field(s.latitudeMinutes, 0);
  field(s.longitudeDegrees, 0);
  field(s.longitudeMinutes, 0);
  field(s.daysAbove5, 0);
  field(s.daysAbove8, 0);
  field(s.recordValid, 0);
}

// The same for the calendar record: the year, 360 day states, the regime.
template <class Calendar, class Field>
void ForEachCalendarField(Calendar& r, Field&& field) {
  field(r.year, 0);
  for (auto& code : r.code) field(code, 0);
  field(r.moistureRegimeName, 8);
}

struct AddOutItem {
  std::vector<smr::records::OutItem>& items;
  template <class T>
  void operator()(const T& field, std::size_t /*length*/) const {
    items.emplace_back(field);
  }
};

struct AddInItem {
  std::vector<smr::records::InItem>& items;
  // For a std::string this overload wins over the template below, which matches equally well; it
  // passes on the length that a text field is read with.
  void operator()(std::string& field, std::size_t length) const {
    items.push_back(smr::records::InItem::Chars(field, length));
  }
  template <class T>
  void operator()(T& field, std::size_t /*length*/) const {
    items.emplace_back(field);
  }
};

// Used to reserve space, not as limits. 30 single fields and two arrays of three make 36; year,
// 360 states and regime make 362.
constexpr std::size_t kSummaryFields = 36;
constexpr std::size_t kCalendarFields = 362;

}  // namespace

YearSummary MakeYearSummary(const smr::YearResult& year, const ClassicStation& station,
                            std::int32_t yearIndex) {
  const smr::StationYear& r = year.record;
  const smr::YearMoistureCounts& c = year.counts;
  const reports::TemperatureTexts texts = reports::ClassicTemperatureTexts(year.temperatureRegime);
  YearSummary y;
  y.yearIndex = yearIndex;
  // Cuts a long name and pads a short one: 20 characters lose the last 4, 8 gain 8 blanks.
  y.stationName = r.name.substr(0, 16);
  y.stationName.resize(16, ' ');
  y.meanAnnualSoilTemperature = year.meanAnnualSoilTemperature;
  y.summerSoilTemperature = year.summerSoilTemperature;
  y.isoPrefix = texts.isoPrefix;
  y.temperatureRegimeName = texts.temperatureRegimeName;
  // The index is the state digit less one: 0 dry, 1 partly dry, 2 moist.
  y.daysDry = year.stateDays[0];
  y.daysPartlyDry = year.stateDays[1];
  y.daysMoist = year.stateDays[2];
  y.warmDaysDry = c.warmDaysDry;
  y.warmDaysPartlyDry = c.warmDaysPartlyDry;
  y.warmDaysMoist = c.warmDaysMoist;
  y.longestMoistRunYear = c.longestMoistRunYear;
  y.longestMoistRunAbove8 = c.longestMoistRunAbove8;
  y.longestDryRunAfterSummerSolstice = c.longestDryRunAfterSummerSolstice;
  y.longestMoistRunAfterWinterSolstice = c.longestMoistRunAfterWinterSolstice;
  y.moistureRegimeName = reports::YearlyRegimeText(year.moistureRegime);
  y.summerHalfNotDryRun = c.summerHalfNotDryRun;
  y.winterHalfNotDryRun = c.winterHalfNotDryRun;
  y.summerHalfMoistRun = c.summerHalfMoistRun;
  y.winterHalfMoistRun = c.winterHalfMoistRun;
  y.summerHalfStateDays = c.summerHalfStateDays;
  y.winterHalfStateDays = c.winterHalfStateDays;
  // Taken as it stands, without the padding the name gets, so the caller supplies all four
  // characters.
  y.stationCode = station.code;
  y.winterSoilTemperature = year.winterSoilTemperature;
  y.latitudeDegrees = r.latitude.degrees;
  y.latitudeMinutes = r.latitude.minutes;
  y.longitudeDegrees = station.longitudeDegrees;
  y.longitudeMinutes = station.longitudeMinutes;
  y.daysAbove5 = c.daysAbove5;
  y.daysAbove8 = c.daysAbove8;
  y.recordValid = true;
  return y;
}

CalendarRecord MakeCalendarRecord(const smr::YearResult& year) {
  CalendarRecord record;
  record.year = year.record.year;
  // The bound is the record's 360 days, so year.calendar must hold at least that many. Each state
  // becomes a number of one digit, as I1 has room for no more.
  for (std::size_t d = 0; d < record.code.size(); ++d) {
    record.code[d] = static_cast<std::int16_t>(year.calendar[d]);
  }
  record.moistureRegimeName = reports::YearlyRegimeText(year.moistureRegime);
  return record;
}

std::vector<smr::records::OutItem> YearSummaryItems(const YearSummary& summary) {
  std::vector<smr::records::OutItem> items;
  items.reserve(kSummaryFields);
  ForEachSummaryField(summary, AddOutItem{items});
  return items;
}

std::vector<smr::records::OutItem> CalendarRecordItems(const CalendarRecord& record) {
  std::vector<smr::records::OutItem> items;
  items.reserve(kCalendarFields);
  ForEachCalendarField(record, AddOutItem{items});
  return items;
}

smr::records::ReadResult ReadYearSummary(smr::records::InputUnit& unit, YearSummary& summary) {
  static const smr::records::EditList kLayout(kYearSummaryLayout);
  std::vector<smr::records::InItem> items;
  items.reserve(kSummaryFields);
  // The items refer to the members of summary, so the Read below stores straight into it.
  ForEachSummaryField(summary, AddInItem{items});
  return unit.Read(kLayout, items);
}

smr::records::ReadResult ReadCalendarRecord(smr::records::InputUnit& unit, CalendarRecord& record) {
  static const smr::records::EditList kLayout(kCalendarLayout);
  std::vector<smr::records::InItem> items;
  items.reserve(kCalendarFields);
  ForEachCalendarField(record, AddInItem{items});
  return unit.Read(kLayout, items);
}

}  // namespace reports
