/*
 * Pins the station model's results over a fixed set of stations and checks what it refuses.
 * Stations are built as classic records, converted, simulated, and their results turned into the
 * classic report texts as well. One test compares every field as text with a fixture file, which
 * shows where a change fell; another hashes the raw values, with the seeded stations added. The
 * field lists of DescribeYear and DigestOf are kept by hand in the same order, so a new output
 * field has to be added to both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/station_year.h"
#include "reports/classic_texts.h"
#include "reports/scratch_layout.h"
#include "smr/model.h"

namespace run {

using smr::ModelConstants;
using smr::SimulateStation;
using smr::StationResult;
using smr::YearResult;
namespace {

// The whole model over a fixed set of varied stations, every output field
// compared with results recorded from the model as it was reviewed. A change
// of any bit of any float, count, code or name fails here; the text fixture
// names the station, year and field that moved.

constexpr const char* kFixture = SMR_SOURCE_DIR "/model/testdata/station_model_pin.txt";
// Written only when the text differs from the fixture, so that the two can be compared as files.
constexpr const char* kActual = SMR_BINARY_DIR "/model/station_model_pin.actual.txt";

// The label begins each fixture line of the station, so renaming one changes the expected text
// though no result moved.
struct Station {
  std::string label;
  smr::ModelConstants constants;
  std::vector<smr::input::ClassicRecord> years;  // normalised
};

// The station's years as the model takes them.
std::vector<smr::StationYear> YearsOf(const Station& station) {
  std::vector<smr::StationYear> years;
  for (const smr::input::ClassicRecord& r : station.years) {
    // The name goes in with its padding; the blanks are part of what the summary fields pin.
    years.push_back(smr::input::ToStationYear(r, smr::input::FactsOf(r), r.stationName));
  }
  return years;
}

// What the year summary record holds of a year's record beyond the model's.
reports::ClassicStation ClassicOf(const smr::input::ClassicRecord& r) {
  return {r.stationCode, r.longitudeDegrees, r.longitudeMinutes};
}

using Months = std::array<float, 12>;

// Builds a record with a fixed station code and longitude. It does not pass through
// NormaliseClassicRecord, so the values must be given as that step would leave them.
smr::input::ClassicRecord Year(const char* name, char hemisphere, std::int32_t degrees,
                               std::int32_t minutes, const Months& precipitation,
                               const Months& temperature, std::int16_t year) {
  smr::input::ClassicRecord r;
  r.stationName = name;
  // Pads to 16 characters, so "DESERT" gets ten blanks; a longer name would be cut.
  r.stationName.resize(16, ' ');
  r.stationCode = "PIN1";
  r.latitudeDegrees = degrees;
  r.latitudeMinutes = minutes;
  r.hemisphere = hemisphere;
  r.longitudeDegrees = 12;
  r.longitudeMinutes = 34;
  r.longitudeLetter = 'E';
  r.precipitation = precipitation;
  r.temperature = temperature;
  r.year = year;
  r.unitsLetter = 'M';
  return r;
}

// The example input of the project, grouped into stations as the run does.
std::vector<Station> ExampleStations() {
  // A file that cannot be opened simply gives no stations; the fixture test catches that by
  // counting them.
  std::ifstream in(SMR_SOURCE_DIR "/examples/climate.dat");
  std::vector<Station> stations;
  std::string line;
  while (std::getline(in, line)) {
    // On a platform that does not translate line ends, getline leaves the carriage return of a
    // CRLF file on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    smr::input::ClassicRecord r;
    // The check takes the record as read, so it has to come before the record is normalised. Lines
    // that fail are skipped without a message.
    if (smr::input::ParseClassicRecord(line, r) != smr::ReadOutcome::Record ||
        smr::input::FindUnusableAsRead(r))
      continue;
    smr::input::NormaliseClassicRecord(r);
    // Only neighbouring records with the same name form a station; a name that returns after
    // another one starts a new station. For a name of blanks alone, npos + 1 wraps to 0 and the
    // label ends after "example ".
    if (stations.empty() || stations.back().years.front().stationName != r.stationName)
      stations.push_back(
          {"example " + r.stationName.substr(0, r.stationName.find_last_not_of(' ') + 1),
           smr::ModelConstants{},
           {}});
    stations.back().years.push_back(r);
  }
  return stations;
}

// Hand-made stations, each aimed at a different path through the model.
std::vector<Station> NamedStations() {
  std::vector<Station> s;
  const smr::ModelConstants standard;
  // The middle year has 285 mm of rain against 655 and 900 in its neighbours, so the water carried
  // over the year ends has a part in the result.
  s.push_back({"continental",
               standard,
               {Year("CONTINENTAL", 'N', 40, 30, {40, 35, 45, 55, 70, 80, 75, 65, 50, 45, 50, 45},
                     {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3}, 75),
                Year("CONTINENTAL", 'N', 40, 30, {20, 15, 25, 30, 40, 20, 10, 15, 25, 30, 35, 20},
                     {-8, -6, 0, 4, 10, 16, 21, 19, 13, 6, 0, -5}, 76),
                Year("CONTINENTAL", 'N', 40, 30, {60, 55, 70, 80, 95, 110, 90, 85, 70, 60, 65, 60},
                     {-2, -1, 3, 6, 11, 15, 18, 17, 13, 8, 3, 0}, 77)}});
  // Rain and warmth are out of step: the wet months are the cool ones, and in the second year June
  // to August have no rain at all.
  s.push_back(
      {"mediterranean",
       standard,
       {Year("MEDITERRANEAN", 'N', 38, 10, {110, 90, 70, 45, 20, 5, 0, 2, 20, 70, 100, 120},
             {10, 11, 13, 15, 19, 23, 26, 26, 23, 19, 15, 11}, 80),
        Year("MEDITERRANEAN", 'N', 38, 10, {80, 60, 50, 30, 10, 0, 0, 0, 10, 40, 90, 100},
             {9.5f, 10.5f, 12.5f, 15, 18.5f, 22.5f, 25.5f, 26, 22.5f, 18.5f, 14, 10.5f}, 81)}});
  // The empty braces of the second year are twelve zeros, a year without any rain.
  s.push_back(
      {"desert",
       standard,
       {Year("DESERT", 'N', 25, 0, {2, 1, 3, 0, 0, 0, 1, 4, 0, 0, 1, 2},
             {14, 17, 21, 26, 31, 35, 37, 36, 32, 27, 20, 15}, 82),
        Year("DESERT", 'N', 25, 0, {}, {15, 18, 22, 27, 32, 36, 38.5f, 37, 33, 27, 21, 16}, 83)}});
  // The latitude changes from year to year within the station, from 33 to 3 to 51 degrees south.
  // Each year is computed from its own record's latitude, while the profile carries on.
  s.push_back(
      {"southern",
       standard,
       {Year("SOUTHERN", 'S', 33, 52, {20, 18, 25, 50, 90, 120, 110, 95, 60, 40, 25, 20},
             {22, 22, 20, 17, 14, 12, 11, 12, 14, 16, 18, 21}, 85),
        Year("SOUTHERN", 'S', 3, 20, {250, 230, 260, 240, 180, 90, 60, 40, 60, 120, 170, 220},
             {26, 26, 26, 26.5f, 26, 25, 24.5f, 25, 26, 26.5f, 26.5f, 26}, 86),
        Year("SOUTHERN", 'S', 51, 0, {60, 50, 55, 60, 65, 70, 70, 65, 60, 55, 55, 60},
             {9, 9, 7, 5, 3, 1, 0, 1, 3, 5, 7, 8}, 87)}});
  // No month is below 25 degrees. The rain of the second year runs from 10 mm in January to 320 mm
  // in July.
  s.push_back(
      {"tropical",
       standard,
       {Year("TROPICAL", 'N', 4, 45, {200, 180, 220, 260, 240, 180, 150, 160, 200, 240, 250, 220},
             {27, 27.5f, 28, 28, 27.5f, 27, 26.5f, 26.5f, 27, 27, 27, 27}, 88),
        Year("TROPICAL", 'N', 4, 45, {10, 20, 60, 150, 250, 300, 320, 300, 250, 120, 30, 10},
             {25, 27, 29, 30, 29, 27, 26, 26, 27, 27, 26, 25}, 89)}});
  // Both years have the same rain; only the temperature differs, with a warmest month of 5 degrees
  // and then of 2.
  s.push_back({"frozen",
               standard,
               {Year("FROZEN", 'N', 71, 15, {8, 7, 6, 6, 8, 12, 20, 25, 18, 14, 10, 9},
                     {-28, -30, -27, -19, -7, 1, 5, 4, -1, -10, -20, -25}, 90),
                Year("FROZEN", 'N', 71, 15, {8, 7, 6, 6, 8, 12, 20, 25, 18, 14, 10, 9},
                     {-30, -31, -29, -22, -10, -2, 2, 1, -3, -12, -22, -27}, 91)}});
  // Months exactly at 5 and 8 degrees, next to each other, across the year end.
  s.push_back({"plateaus",
               standard,
               {Year("PLATEAUS", 'N', 47, 0, {50, 45, 50, 55, 65, 80, 85, 80, 60, 55, 50, 50},
                     {5, 5, 6, 8, 8, 12, 15, 14, 8, 8, 5, 5}, 92),
                Year("PLATEAUS", 'N', 47, 0, {50, 45, 50, 55, 65, 80, 85, 80, 60, 55, 50, 50},
                     {8, 8, 9, 11, 14, 16, 17, 16, 13, 10, 8, 8}, 93)}});
  // Every month's rain above its evapotranspiration.
  s.push_back(
      {"perudic",
       standard,
       {Year("PERUDIC", 'N', 55, 30, {300, 280, 260, 240, 220, 220, 240, 260, 280, 300, 320, 320},
             {3, 3, 5, 7, 10, 13, 15, 15, 12, 9, 6, 4}, 94)}});
  // Other model constants: a small and a large store, other soil corrections.
  s.push_back({"small store",
               {50.0f, 1.5f, 0.8f},
               {Year("SMALL STORE", 'N', 45, 0, {40, 35, 45, 55, 70, 80, 75, 65, 50, 45, 50, 45},
                     {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3}, 95),
                Year("SMALL STORE", 'N', 45, 0, {60, 50, 40, 20, 10, 5, 5, 10, 30, 50, 60, 70},
                     {8, 9, 11, 14, 18, 22, 25, 25, 21, 16, 12, 9}, 96)}});
  // A single year, so the station takes that year's regime and its frequencies stay empty.
  s.push_back(
      {"large store",
       {400.0f, 3.0f, 0.5f},
       {Year("LARGE STORE", 'S', 28, 45, {150, 140, 110, 60, 30, 15, 10, 15, 30, 70, 110, 140},
             {25, 25, 23, 20, 16, 13, 12, 14, 17, 20, 22, 24}, 97)}});
  return s;
}

// Seeded stations of 1 to 35 years (a history longer than 30 rows included),
// from arctic to tropical, dry to wet; integer arithmetic only, so the inputs
// are the same on every platform.
std::vector<Station> RandomStations() {
  // The standard fixes the sequence of mt19937 for a given seed, but not the results of its
  // distributions, hence the plain remainder below.
  std::mt19937 rng(20240611u);
  // Gives 0 to n - 1 and uses up one number of the sequence. The order of the calls is therefore
  // part of the pinned data: adding, dropping or moving one changes all stations drawn after it.
  const auto below = [&rng](std::uint32_t n) { return static_cast<std::int32_t>(rng() % n); };
  // The northern year from -10 in January to 10 in July; it is negated for the south.
  constexpr std::int32_t kSeason[12] = {-10, -9, -5, 0, 5, 9, 10, 9, 5, 0, -5, -9};
  const smr::ModelConstants kConstants[] = {{}, {120.0f, 2.0f, 0.7f}, {300.0f, 2.5f, 0.6f}};
  std::vector<Station> stations;
  for (int n = 0; n < 150; ++n) {
    Station station;
    station.label = "random " + std::to_string(n);
    station.constants = kConstants[below(3)];
    // About one station in three lies in the south.
    const char hemisphere = below(3) == 0 ? 'S' : 'N';
    const std::int32_t degrees = below(61);
    const std::int32_t minutes = below(60);
    // Ranges from -60 to 269, that is -6.0 to 26.9 degrees.
    const std::int32_t mean = below(330) - 60;  // tenths of a degree
    const std::int32_t amplitude = below(250);
    const std::int32_t wetness = below(1100);  // tenths of a mm
    // From -10 to 10: above 0 the warm months are the wetter ones, below 0 the cold months are.
    const std::int32_t seasonality = below(21) - 10;
    // Station 0 gets 35 years, more than the 30 rows the simulator reserves, and draws no number
    // for it; the others get 1 to 12.
    const std::int32_t years = n == 0 ? 35 : 1 + below(12);
    for (std::int32_t y = 0; y < years; ++y) {
      Months p{}, t{};
      for (std::size_t m = 0; m < 12; ++m) {
        const std::int32_t season = hemisphere == 'S' ? -kSeason[m] : kSeason[m];
        // With a mean of 100 and an amplitude of 200, a northern January has 100 - 200 = -100
        // tenths. The last term adds -20 to 20, which gives -12.0 to -8.0 degrees.
        const std::int32_t tenths = mean + amplitude * season / 10 + below(41) - 20;
        t[m] = static_cast<float>(tenths) / 10.0f;
        // With a wetness of 500 and a seasonality of 10, a northern July has 500 * 30 / 20 = 750
        // tenths and January 500 * 10 / 20 = 250. Up to 399 tenths are added, so July gets 75.0 to
        // 114.9 mm.
        const std::int32_t rain = wetness * (20 + seasonality * season / 10) / 20 + below(400);
        // About one month in eight is wholly dry, whatever the climate drawn. The rain above is
        // drawn even then, so the sequence moves on by the same number of draws.
        p[m] = below(8) == 0 ? 0.0f : static_cast<float>(std::max(rain, 0)) / 10.0f;
      }
      station.years.push_back(
          Year("RANDOM", hemisphere, degrees, minutes, p, t, static_cast<std::int16_t>(y + 1)));
    }
    stations.push_back(std::move(station));
  }
  return stations;
}

// Floats carry nine significant digits, enough to tell every float apart.
std::string Text(float v) {
  // Room to spare: a long case such as -1.17549435e-38 takes 15 characters and the closing zero.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
  return buffer;
}
std::string Text(std::int32_t v) { return std::to_string(v); }
// A string literal would choose this overload, because pointer to bool is a standard conversion
// and comes before std::string. Texts must be passed as std::string.
std::string Text(bool v) { return v ? "T" : "F"; }
std::string Text(const std::string& v) { return "[" + v + "]"; }  // blanks show
// The overloads for built-in element types have to be declared above this template, since lookup
// at its use finds no later ones for them.
template <typename T, std::size_t N>
std::string Text(const std::array<T, N>& values) {
  std::string joined;
  for (const T& v : values) {
    // An empty string here means the first element, as none of the overloads for single values
    // gives an empty text.
    if (!joined.empty()) joined += ',';
    joined += Text(v);
  }
  return joined;
}

// One line per output field: "<station> y<index> <field> <value>".
class Lines {
 public:
  explicit Lines(std::string prefix) : prefix_(std::move(prefix)) {}
  template <typename T>
  void Add(const char* field, const T& value) {
    // Gives a line such as "desert y2 allMonthsWet F"; for the station's own fields the prefix is
    // the label alone.
    text_ += prefix_ + " " + field + " " + Text(value) + "\n";
  }
  const std::string& text() const { return text_; }

 private:
  std::string prefix_;
  std::string text_;
};

// The classic texts and records of a year, made from the typed result as the
// reports make them; pinned with it, so that neither can move unseen.
struct ClassicYear {
  // Takes yearIndex counted from 1, as the simulator does, and builds everything from the finished
  // result, so nothing is simulated again.
  ClassicYear(const smr::YearResult& r, const reports::ClassicStation& station,
              std::int32_t yearIndex)
      : texts(reports::ClassicTemperatureTexts(r.temperatureRegime)),
        moistureRegimeName(reports::YearlyRegimeText(r.moistureRegime)),
        summary(reports::MakeYearSummary(r, station, yearIndex)),
        calendar(reports::MakeCalendarRecord(r)) {}
  reports::TemperatureTexts texts;
  std::string moistureRegimeName;
  reports::YearSummary summary;
  reports::CalendarRecord calendar;
};

// The station regime as the classic reports print it: the station text, or
// the single year's text for one year.
std::string ClassicStationRegime(const smr::StationResult& result) {
  if (result.years.empty()) return {};
  if (result.years.size() == 1) return reports::YearlyRegimeText(result.stationRegime);
  return reports::StationRegimeText(result.stationRegime);
}

// The order of the calls is the order of the lines in the fixture, which is compared by position.
// Moving or renaming a field here needs the same change there.
void DescribeYear(const smr::YearResult& r, const reports::ClassicStation& station,
                  std::int32_t yearIndex, Lines& l) {
  const ClassicYear classic(r, station, yearIndex);
  l.Add("pet", r.pet);
  l.Add("meanAnnualSoilTemperature", r.meanAnnualSoilTemperature);
  l.Add("summerSoilTemperature", r.summerSoilTemperature);
  l.Add("winterSoilTemperature", r.winterSoilTemperature);
  l.Add("summerWinterDifference", r.summerWinterDifference);
  l.Add("temperatureRegimeFlags", r.temperatureRegimeFlags);
  l.Add("isoPrefix", classic.texts.isoPrefix);
  l.Add("temperatureRegimeName", classic.texts.temperatureRegimeName);
  l.Add("allMonthsWet", r.allMonthsWet);
  l.Add("moistureRegimeName", classic.moistureRegimeName);
  const reports::YearSummary& y = classic.summary;
  l.Add("summary.yearIndex", y.yearIndex);
  l.Add("summary.stationName", y.stationName);
  l.Add("summary.meanAnnualSoilTemperature", y.meanAnnualSoilTemperature);
  l.Add("summary.summerSoilTemperature", y.summerSoilTemperature);
  l.Add("summary.isoPrefix", y.isoPrefix);
  l.Add("summary.temperatureRegimeName", y.temperatureRegimeName);
  // Related counts share a line, in the order dry, partly dry, moist.
  l.Add("summary.days", std::array<std::int32_t, 3>{y.daysDry, y.daysPartlyDry, y.daysMoist});
  l.Add("summary.warmDays",
        std::array<std::int32_t, 3>{y.warmDaysDry, y.warmDaysPartlyDry, y.warmDaysMoist});
  l.Add("summary.longestMoistRunYear", y.longestMoistRunYear);
  l.Add("summary.longestMoistRunAbove8", y.longestMoistRunAbove8);
  l.Add("summary.longestDryRunAfterSummerSolstice", y.longestDryRunAfterSummerSolstice);
  l.Add("summary.longestMoistRunAfterWinterSolstice", y.longestMoistRunAfterWinterSolstice);
  l.Add("summary.moistureRegimeName", y.moistureRegimeName);
  l.Add("summary.halfNotDryRuns",
        std::array<std::int32_t, 2>{y.summerHalfNotDryRun, y.winterHalfNotDryRun});
  l.Add("summary.halfMoistRuns",
        std::array<std::int32_t, 2>{y.summerHalfMoistRun, y.winterHalfMoistRun});
  l.Add("summary.summerHalfStateDays", y.summerHalfStateDays);
  l.Add("summary.winterHalfStateDays", y.winterHalfStateDays);
  l.Add("summary.stationCode", y.stationCode);
  l.Add("summary.winterSoilTemperature", y.winterSoilTemperature);
  l.Add("summary.latitude", std::array<std::int32_t, 2>{y.latitudeDegrees, y.latitudeMinutes});
  l.Add("summary.longitude", std::array<std::int32_t, 2>{y.longitudeDegrees, y.longitudeMinutes});
  l.Add("summary.daysAbove5", y.daysAbove5);
  l.Add("summary.daysAbove8", y.daysAbove8);
  l.Add("summary.recordValid", y.recordValid);
  l.Add("calendar.year", std::int32_t{classic.calendar.year});
  std::string codes;
  // One digit for each code, so the position in the text is the position in the calendar. This
  // holds for codes 0 to 9.
  for (const std::int16_t c : classic.calendar.code) codes += static_cast<char>('0' + c);
  l.Add("calendar.code", codes);
  l.Add("calendar.moistureRegimeName", classic.calendar.moistureRegimeName);
  l.Add("conditions", r.conditions);
}

// Relies on SimulateStation giving one result for each input year in the same order, so that the
// same index finds a year's result and its record.
std::string Describe(const std::vector<Station>& stations) {
  std::string text;
  for (const Station& station : stations) {
    const smr::StationResult result = SimulateStation(YearsOf(station), station.constants);
    for (std::size_t i = 0; i < result.years.size(); ++i) {
      Lines lines(station.label + " y" + std::to_string(i + 1));
      DescribeYear(result.years[i], ClassicOf(station.years[i]), static_cast<std::int32_t>(i + 1),
                   lines);
      text += lines.text();
    }
    // Station fields follow the years' lines and carry no year number.
    Lines lines(station.label);
    lines.Add("conditionFrequencies", result.conditionFrequencies);
    lines.Add("frequentConditions", result.frequentConditions);
    lines.Add("stationRegime", ClassicStationRegime(result));
    text += lines.text();
  }
  return text;
}

// FNV-1a over the bit patterns of every output field, independent of how the
// text above formats them.
class Digest {
 public:
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    // The product wraps modulo 2^64, as unsigned arithmetic does. Bytes go in as they lie in
    // memory, so both the order of the fields and the machine's byte order shape the digest.
    for (std::size_t i = 0; i < n; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
  }
  // Hashes the bits and not the value, so 0.0 and -0.0 differ although they compare equal.
  void Add(float v) { Add(std::bit_cast<std::uint32_t>(v)); }
  void Add(std::uint32_t v) { Bytes(&v, sizeof v); }
  void Add(std::int32_t v) { Bytes(&v, sizeof v); }
  void Add(std::int16_t v) { Bytes(&v, sizeof v); }
  // Widened to a 0 or 1 of fixed size, so that the digest does not depend on how a bool is stored.
  void Add(bool v) { Add(std::int16_t{v ? std::int16_t{1} : std::int16_t{0}}); }
  void Add(const std::string& v) {
    // The length goes first, so that "AB" followed by "C" does not hash like "A" followed by "BC".
    Add(static_cast<std::uint32_t>(v.size()));
    Bytes(v.data(), v.size());
  }
  template <typename T, std::size_t N>
  void Add(const std::array<T, N>& values) {
    // No length is added, since the size of an array is fixed by its type.
    for (const T& v : values) Add(v);
  }
  std::uint64_t value() const { return hash_; }

 private:
  // Nothing sets the hash back to this start, so every digest needs an object of its own.
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// Simulates every station afresh and folds its years and then its station fields into one number.
// A difference tells only that something moved, not where.
std::uint64_t DigestOf(const std::vector<Station>& stations) {
  Digest d;
  for (const Station& station : stations) {
    const smr::StationResult result = SimulateStation(YearsOf(station), station.constants);
    // The count marks where one station's years end, so that moving a year between stations cannot
    // go unseen.
    d.Add(static_cast<std::uint32_t>(result.years.size()));
    std::int32_t yearIndex = 0;
    for (const smr::YearResult& r : result.years) {
      // yearIndex counts from 0 to find the record, while the summary takes the year's number from
      // 1.
      const ClassicYear classic(r, ClassicOf(station.years[static_cast<std::size_t>(yearIndex)]),
                                yearIndex + 1);
      ++yearIndex;
      d.Add(r.pet);
      d.Add(r.meanAnnualSoilTemperature);
      d.Add(r.summerSoilTemperature);
      d.Add(r.winterSoilTemperature);
      d.Add(r.summerWinterDifference);
      d.Add(r.temperatureRegimeFlags);
      d.Add(classic.texts.isoPrefix);
      d.Add(classic.texts.temperatureRegimeName);
      d.Add(r.allMonthsWet);
      d.Add(classic.moistureRegimeName);
      const reports::YearSummary& y = classic.summary;
      d.Add(y.yearIndex);
      d.Add(y.stationName);
      d.Add(y.meanAnnualSoilTemperature);
      d.Add(y.summerSoilTemperature);
      d.Add(y.isoPrefix);
      d.Add(y.temperatureRegimeName);
      // The values go in one by one with no length, so a list like this hashes the same as an
      // array of the same numbers.
      for (const std::int32_t v :
           {y.daysDry, y.daysPartlyDry, y.daysMoist, y.warmDaysDry, y.warmDaysPartlyDry,
            y.warmDaysMoist, y.longestMoistRunYear, y.longestMoistRunAbove8,
            y.longestDryRunAfterSummerSolstice, y.longestMoistRunAfterWinterSolstice})
        d.Add(v);
      d.Add(y.moistureRegimeName);
      for (const std::int32_t v : {y.summerHalfNotDryRun, y.winterHalfNotDryRun,
                                   y.summerHalfMoistRun, y.winterHalfMoistRun})
        d.Add(v);
      d.Add(y.summerHalfStateDays);
      d.Add(y.winterHalfStateDays);
      d.Add(y.stationCode);
      d.Add(y.winterSoilTemperature);
      for (const std::int32_t v : {y.latitudeDegrees, y.latitudeMinutes, y.longitudeDegrees,
                                   y.longitudeMinutes, y.daysAbove5, y.daysAbove8})
        d.Add(v);
      d.Add(y.recordValid);
      d.Add(classic.calendar.year);
      d.Add(classic.calendar.code);
      d.Add(classic.calendar.moistureRegimeName);
      d.Add(r.conditions);
    }
    d.Add(result.conditionFrequencies);
    d.Add(result.frequentConditions);
    d.Add(ClassicStationRegime(result));
  }
  return d.value();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // The newline that ends the last line does not give an extra empty entry.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<Station> AllStations() {
  // The order of the three groups is part of the digest, as is the order of the stations within
  // each.
  std::vector<Station> all = ExampleStations();
  for (Station& s : NamedStations()) all.push_back(std::move(s));
  for (Station& s : RandomStations()) all.push_back(std::move(s));
  return all;
}

TEST(SimulateStation, FixtureStationsGiveTheRecordedFields) {
  std::vector<Station> stations = ExampleStations();
  // ExampleStations passes over what it cannot read, so the counts are checked before any result
  // is compared.
  ASSERT_EQ(stations.size(), 5u) << "examples/climate.dat not read whole";
  ASSERT_EQ(stations.back().years.size(), 1u) << "examples/climate.dat not read whole";
  for (Station& s : NamedStations()) stations.push_back(std::move(s));
  const std::string actual = Describe(stations);

  std::ifstream in(kFixture);
  ASSERT_TRUE(in) << kFixture;
  std::stringstream expected;
  expected << in.rdbuf();
  if (actual == expected.str()) return;

  // The temporary stream is closed at the end of this statement, so the file is complete before
  // any failure is told.
  std::ofstream(kActual) << actual;
  const std::vector<std::string> want = SplitLines(expected.str());
  const std::vector<std::string> got = SplitLines(actual);
  int shown = 0;
  // Compares by position up to the longer of the two and shows at most 10 differences. A line
  // added or lost shifts all that follow, so the first difference is the one to look at.
  for (std::size_t i = 0; i < std::max(want.size(), got.size()) && shown < 10; ++i) {
    const std::string w = i < want.size() ? want[i] : "(none)";
    const std::string g = i < got.size() ? got[i] : "(none)";
    if (w == g) continue;
    // Does not end the test, so several differences can be shown before FAIL does.
    ADD_FAILURE() << "expected: " << w << "\n  actual: " << g;
    ++shown;
  }
  FAIL() << "results differ from " << kFixture << "; all of them are in " << kActual;
}

TEST(SimulateStation, DigestOfEveryFieldIsPinned) {
  // Pins the results of the current model over the example, hand-made and
  // 150 seeded stations (35 + 1041 station-years); computed from the reviewed
  // model and not to be updated unless a result is meant to change. Updated
  // once for the correctly rounded power, which moved one monthly PET by one
  // unit in the last place in 5 seeded station-years and nothing else. (Warm
  // days counted once where the 5 °C periods passed 360 days moved random 11
  // y1 and random 44 y4 for a while; the classic sum, 431 and 383 days above
  // 5, is back, and so is this digest.)
  constexpr std::uint64_t kPinned = 0x4f30f1eca580db4aull;
  // The message is built only on failure, which is when the stations are simulated a second time;
  // hex lets it be compared with the constant above.
  EXPECT_EQ(DigestOf(AllStations()), kPinned) << std::hex << DigestOf(AllStations());
}

// A library user's years are checked before they are simulated: the first
// problem is told, as CheckStation gives it and as SimulateStation throws it.
TEST(SimulateStation, RefusesWhatItCannotSimulateAndSaysWhy) {
  // A usable year at 40 degrees 30 minutes north. Each case starts from two fresh copies of it, so
  // no case sees the changes of another.
  smr::StationYear good;
  good.name = "A";
  good.year = 1971;
  good.latitude = smr::Latitude::FromDecimal(40.5);
  good.precipitation.fill(40.0f);
  good.temperature.fill(10.0f);
  struct Case {
    const char* label;
    smr::ModelConstants constants;
    // A plain function pointer, which a lambda converts to only when it captures nothing.
    void (*spoil)(std::vector<smr::StationYear>&);
    const char* problem;  // none: simulated
  };
  // Months and years count from 0 in the code and from 1 in the messages: y[1].temperature[4] is
  // told as May of year 2. An empty list of years is not a problem and gives an empty result.
  const Case kCases[] = {
      {"usable", {}, [](std::vector<smr::StationYear>&) {}, nullptr},
      {"no years", {}, [](std::vector<smr::StationYear>& y) { y.clear(); }, nullptr},
      {"constants",
       {0.0f, 2.5f, 0.66f},
       [](std::vector<smr::StationYear>&) {},
       "constants: the water holding capacity must be above 0 mm"},
      {"too hot in the second year",
       {},
       [](std::vector<smr::StationYear>& y) { y[1].temperature[4] = 120.0f; },
       "year 2 (1972): temperature of May (120 degrees C) is outside -99.9 to 99.9"},
      {"a missing value",
       {},
       [](std::vector<smr::StationYear>& y) { y[0].precipitation[0] = -99.9f; },
       "year 1 (1971): precipitation of January is negative (-99.9), a missing value?"},
      {"not a number",
       {},
       [](std::vector<smr::StationYear>& y) { y[0].temperature[0] = std::nanf(""); },
       "year 1 (1971): temperature of January (nan degrees C) is outside -99.9 to 99.9"},
  };
  for (const Case& c : kCases) {
    std::vector<smr::StationYear> years = {good, good};
    // Set before the case makes its change, because "no years" empties the list and there would be
    // no second element left.
    years[1].year = 1972;
    c.spoil(years);
    const std::optional<std::string> problem = smr::CheckStation(years, c.constants);
    if (c.problem == nullptr) {
      // Reading *problem is sound here, as the message is put together only when the expectation
      // fails and a problem is therefore present.
      EXPECT_FALSE(problem.has_value()) << c.label << ": " << *problem;
      EXPECT_EQ(smr::SimulateStation(years, c.constants).years.size(), years.size()) << c.label;
      continue;
    }
    // Fatal, because the next line reads the text.
    ASSERT_TRUE(problem.has_value()) << c.label;
    EXPECT_EQ(*problem, c.problem) << c.label;
    try {
      (void)smr::SimulateStation(years, c.constants);
      // Reached only when SimulateStation returned without throwing.
      ADD_FAILURE() << c.label << ": simulated";
    } catch (const std::invalid_argument& e) {
      // The exception carries the text of CheckStation behind a fixed prefix, so both ways of
      // asking must agree word for word.
      EXPECT_EQ(std::string(e.what()), std::string("smr::SimulateStation: ") + c.problem)
          << c.label;
    }
  }
}

}  // namespace
}  // namespace run
