/*
 * Turns rows of an in-memory climate table into station-year records and groups such rows by
 * station. RowToStationYear checks a row's values in a fixed order, returns the reason for the
 * first that fails, and otherwise passes them through a classic record to the model's. GroupRows
 * works on row positions: it builds the order of the rows and each station's start in it, collects
 * warnings, and at the end drops the stations whose rows disagree on the water holding capacity.
 * TableRows words the places in those messages.
 */
#include "smr/climate_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "input/csv_input.h"
#include "input/station_year.h"
#include "input/text.h"
#include "smr/input.h"
#include "smr/model.h"
#include "smr/row_order.h"
#include "smr/usable.h"

namespace smr::input {
namespace {

std::string MonthColumn(char prefix, std::size_t month) {
  char name[8];
  std::snprintf(name, sizeof name, "%c%02d", prefix, static_cast<int>(month + 1));
  return name;
}

// to_chars gives the shortest text that reads back as the same double, such as 1971.5 or 1e+39,
// which fits well within the buffer.
std::string Number(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// A monthly value as the model's single-precision record holds it; the
// reason when it holds none.
std::optional<std::string> MonthValue(double value, char prefix, std::size_t month, float& out) {
  if (std::isnan(value)) return MonthColumn(prefix, month) + ": missing value";
  out = static_cast<float>(value);
  // Tested after narrowing, since 1e39 is finite as a double but infinite as a float; the message
  // shows the double.
  if (!std::isfinite(out)) {
    return MonthColumn(prefix, month) + ": " + Number(value) + " is not a finite number";
  }
  return std::nullopt;
}

// Rows of a table named by their position.
class TableRows : public RowPlaces {
 public:
  explicit TableRows(const RowNaming& naming) : naming_(naming) {}
  std::string Here(const Origin& place) const override { return At(place); }
  std::string At(const Origin& place) const override {
    return "climate row " + std::to_string(place.line + naming_.firstRow) + ": ";
  }
  std::string Earlier(const Origin& earlier, const Origin&) const override {
    return "row " + std::to_string(earlier.line + naming_.firstRow);
  }
  std::string_view Remedy() const override { return naming_.remedy; }

 private:
  // Held by reference, so the naming must outlive this object.
  const RowNaming& naming_;
};

}  // namespace

std::optional<std::string> RowToStationYear(const ClimateRow& row, smr::StationYear& record,
                                            std::string& code) {
  std::optional<float> whc;
  return RowToStationYear(row, record, code, whc);
}

std::optional<std::string> RowToStationYear(const ClimateRow& row, smr::StationYear& record,
                                            std::string& code, std::optional<float>& whc) {
  // The outputs are written after the last check, so a refused row leaves record, code and whc as
  // they were.
  ClimateRowValues values;
  if (row.station.empty()) return "station: empty station name";
  values.station = row.station;
  values.code = row.code;
  // NaN equals nothing, so it is refused here. An infinity passes and meets the range test below,
  // which must come before the cast because converting an out-of-range value is undefined.
  if (!(std::trunc(row.year) == row.year)) {
    return "year: " + Number(row.year) + " is not a whole number";
  }
  if (row.year < INT16_MIN || row.year > INT16_MAX) {
    return "year: " + Number(row.year) + " is outside -32768 to 32767";
  }
  values.year = static_cast<std::int16_t>(row.year);
  if (!(row.latitude >= -90.0 && row.latitude <= 90.0)) {
    return "latitude: " + Number(row.latitude) + " is outside -90 to 90 degrees";
  }
  values.latitude = row.latitude;
  // NaN means that no longitude was given.
  if (!std::isnan(row.longitude)) {
    if (!(row.longitude >= -180.0 && row.longitude <= 180.0)) {
      return "longitude: " + Number(row.longitude) + " is outside -180 to 180 degrees";
    }
    values.longitude = row.longitude;
  }
  if (!std::isnan(row.whc)) {
    // Default constants carry the row's value, already narrowed to float, through CheckConstants;
    // 1e39 gets there as infinity.
    smr::ModelConstants constants;
    constants.wtc = static_cast<float>(row.whc);
    if (const std::optional<smr::BadConstant> bad = smr::CheckConstants(constants)) {
      return "whc: " + Number(row.whc) + ": " + std::string(bad->reason);
    }
    values.whc = constants.wtc;
  }
  const std::string units = ToLowerAscii(Trim(row.units));
  if (units == "english") {
    values.english = true;
  } else if (!units.empty() && units != "metric") {
    return "units: " + QuotedForMessage(row.units, 60) + " is neither metric nor english";
  }
  // Months are the outer loop, so a bad p01 is reported before a bad t02.
  for (std::size_t m = 0; m < 12; ++m) {
    if (auto reason = MonthValue(row.temperature[m], 't', m, values.temperature[m])) return reason;
    if (auto reason = MonthValue(row.precipitation[m], 'p', m, values.precipitation[m])) {
      return reason;
    }
  }
  ClassicRecord classic;
  RecordFacts facts;
  ValuesToStationYear(values, classic, facts);
  if (const std::optional<smr::Unusable> unusable = FindUnusableAsRead(classic)) {
    return smr::Describe(*unusable);
  }
  NormaliseClassicRecord(classic);
  record = ToStationYear(classic, facts, std::string(row.station));
  // Moved out last, as ToStationYear still reads facts.
  code = std::move(facts.code);
  whc = facts.whc;
  return std::nullopt;
}

namespace {

// Leaves the refused stations out of the groups.
void LeaveOut(RowGroups& g, const std::vector<bool>& refused) {
  std::vector<std::size_t> order, starts;
  order.reserve(g.order.size());
  for (std::size_t s = 0; s < g.stationStart.size(); ++s) {
    if (refused[s]) continue;
    const std::size_t end = s + 1 < g.stationStart.size() ? g.stationStart[s + 1] : g.order.size();
    // The new start counts the rows kept so far. With starts 0, 3, 5 over eight rows and the first
    // and third stations refused, entries 3 and 4 of the order remain, under the start 0.
    starts.push_back(order.size());
    order.insert(order.end(), g.order.begin() + static_cast<std::ptrdiff_t>(g.stationStart[s]),
                 g.order.begin() + static_cast<std::ptrdiff_t>(end));
  }
  g.order.swap(order);
  g.stationStart.swap(starts);
}

}  // namespace

RowGroups GroupRows(std::span<const std::string> station, std::span<const std::int16_t> year,
                    std::span<const std::string> code, bool byStation, const RowNaming& naming,
                    const std::optional<RowWhcs>& whc) {
  RowGroups g;
  const TableRows places(naming);
  const Warn warn = [&](const std::string& message) { g.warnings.push_back(message); };
  const auto at = [](std::size_t row) { return Origin{"", static_cast<std::int64_t>(row)}; };
  const std::size_t n = station.size();
  // Each station's WHC agreement, by station in the order of first rows.
  std::vector<WhcAgreement> agreements;
  std::vector<bool> refused;
  const auto seeWhc = [&](std::size_t s, std::size_t i) {
    if (!whc) return;
    // A row without a WHC counts as giving the run's. Stations are numbered by first row, so a new
    // one is exactly one past the end of agreements.
    const float value = whc->whc[i].value_or(whc->runWhc);
    if (s == agreements.size()) {
      agreements.emplace_back().Start(value, at(i));
      refused.push_back(false);
    } else if (agreements[s].See(value, station[i], at(i), places)) {
      g.refusals.push_back(agreements[s].refusal());
      refused[s] = true;
    }
  };
  if (byStation) {
    StationGatherer gatherer;
    std::vector<std::vector<std::size_t>> rows;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t s = gatherer.Add(station[i], station[i], year[i], at(i));
      if (s == rows.size()) rows.emplace_back();
      rows[s].push_back(i);
      seeWhc(s, i);
    }
    const std::vector<std::vector<std::size_t>> orders = gatherer.Take(places, warn);
    g.order.reserve(n);
    for (std::size_t s = 0; s < rows.size(); ++s) {
      g.stationStart.push_back(g.order.size());
      // orders[s] indexes the station's own rows, and rows[s] leads back to the table: rows 0, 1,
      // 3, 4 with years 1950, 1950, 1949, 1948 come out as 4, 3, 0, 1.
      for (const std::size_t k : orders[s]) g.order.push_back(rows[s][k]);
    }
  } else {
    StationOrder stations;
    YearOrder years;
    g.order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (i == 0 || station[i] != station[i - 1]) {
        if (i > 0) {
          // Still the start of the station that has just ended, so it is read before the new start
          // is pushed.
          const std::size_t first = g.stationStart.back();
          stations.Next(station[i - 1], station[i - 1], at(first), station[i], station[i],
                        code[i], at(i), places, warn);
        }
        g.stationStart.push_back(i);
        years.Begin();
      }
      years.Check(station[i], year[i], at(i), places, warn);
      seeWhc(g.stationStart.size() - 1, i);
      g.order.push_back(i);
    }
  }
  // Done last, as LeaveOut needs the finished order and starts; warnings about refused stations
  // stay.
  if (!g.refusals.empty()) LeaveOut(g, refused);
  return g;
}

}  // namespace smr::input
