// Benchmarks of the model core: one station-year (a station's first year with
// its warm-up, and a later year), the power over the model's own arguments,
// the climate record parser, and where the reading thread cuts CSV into
// blocks. Built twice: model_bench with the model's power, model_bench_stdpow
// with the C library's in its place (SMR_POWER_STD), for BM_LaterYear side by
// side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "batch/writers.h"
#include "climate/pet.h"
#include "climate/power.h"
#include "input/byte_input.h"
#include "input/classic_fast.h"
#include "input/csv_input.h"
#include "input/station_year.h"
#include "model/station_model.h"
#include "smr/input.h"
#include "smr/row_order.h"

namespace {

smr::StationYear ContinentalYear() {
  smr::StationYear r;
  r.name = "BENCH STATION   ";
  r.latitude = {40, 30, smr::Hemisphere::North};
  r.precipitation = {40, 35, 45, 55, 70, 80, 75, 65, 50, 45, 50, 45};
  r.temperature = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};
  r.year = 75;
  return r;
}

void BM_FirstYearWithWarmUp(benchmark::State& state) {
  const smr::StationYear record = ContinentalYear();
  smr::model::StationSimulator simulator{smr::ModelConstants{}};
  smr::YearResult result;
  for (auto _ : state) {
    simulator.StartStation();
    std::array<float, 12> pet{};
    smr::model::StationSimulator::ComputePet(record, pet);
    simulator.SimulateYear(record, pet, 1, result);
    benchmark::DoNotOptimize(result.stateDays[2]);
  }
}
BENCHMARK(BM_FirstYearWithWarmUp);

void BM_LaterYear(benchmark::State& state) {
  const smr::StationYear record = ContinentalYear();
  smr::model::StationSimulator simulator{smr::ModelConstants{}};
  smr::YearResult result;
  std::array<float, 12> pet{};
  smr::model::StationSimulator::ComputePet(record, pet);
  simulator.SimulateYear(record, pet, 1, result);
  std::int32_t year = 2;
  for (auto _ : state) {
    smr::model::StationSimulator::ComputePet(record, pet);
    // Rows grow with the year index; stay within a station's usual length.
    simulator.SimulateYear(record, pet, year, result);
    year = year == 30 ? 2 : year + 1;
    benchmark::DoNotOptimize(result.stateDays[2]);
  }
}
BENCHMARK(BM_LaterYear);

void BM_ParseClimateRecord(benchmark::State& state) {
  const std::string line =
      "PLAINFIELD      PLF14030N8815W210.0 40.0 35.0 45.0 55.0 70.0 80.0 75.0 65.0 50.0 45.0 "
      "50.0 45.0 -5.0 -3.0  1.0  3.0  9.0 14.0 18.0 17.0 12.0  7.0  1.0 -3.0 71  0M ";
  smr::input::ClassicRecord record;
  for (auto _ : state) {
    benchmark::DoNotOptimize(smr::input::ParseClassicRecord(line, record));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_ParseClimateRecord);

// The same line through the batch reader's fixed-column fast path.
void BM_FastParseClimateRecord(benchmark::State& state) {
  const std::string line =
      "PLAINFIELD      PLF14030N8815W210.0 40.0 35.0 45.0 55.0 70.0 80.0 75.0 65.0 50.0 45.0 "
      "50.0 45.0 -5.0 -3.0  1.0  3.0  9.0 14.0 18.0 17.0 12.0  7.0  1.0 -3.0 71  0M ";
  smr::input::ClassicRecord record;
  for (auto _ : state) {
    benchmark::DoNotOptimize(smr::input::FastParseClassicRecord(line, record));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_FastParseClimateRecord);

// The year table of a simulated 30-year station, per row; the facts as the
// classic reader gives them.
void YearRows(benchmark::State& state, batch::OutputFormat format) {
  std::vector<smr::StationYear> years;
  for (std::int16_t y = 1; y <= 30; ++y) {
    smr::StationYear record = ContinentalYear();
    record.year = y;
    record.temperature[6] += static_cast<float>(y % 7) * 0.3f;
    years.push_back(record);
  }
  const smr::StationResult result = smr::SimulateStation(years, smr::ModelConstants{});
  std::vector<smr::input::RecordFacts> facts(years.size());
  for (smr::input::RecordFacts& f : facts) {
    f.code = "PLF1";
    f.latitude = 40.5;
    f.longitude = -88.25;
  }
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    batch::AppendStationRows(batch::OutputKind::Years, format, "BENCH STATION", facts, result, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 30);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
void BM_YearRowCsv(benchmark::State& state) { YearRows(state, batch::OutputFormat::Csv); }
void BM_YearRowJson(benchmark::State& state) { YearRows(state, batch::OutputFormat::JsonLines); }
BENCHMARK(BM_YearRowCsv);
BENCHMARK(BM_YearRowJson);

// The first records of the input named by SMR_BENCH_INPUT (none: the
// benchmarks below are skipped), so that bench/large_run.py can set smr-batch's
// run on one thread against its parts on the same records.
constexpr std::size_t kInputRecords = 30000;
const std::string& InputHead() {
  static const std::string head = [] {
    const char* path = std::getenv("SMR_BENCH_INPUT");
    std::string text;
    if (path == nullptr) return text;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    for (std::size_t n = 0; n < kInputRecords && std::getline(in, line); ++n) {
      text += line;
      text += '\n';
    }
    return text;
  }();
  return head;
}

// Reads `text` as smr-batch does on one thread: the stations' years, in runs.
std::vector<std::vector<smr::StationYear>> ReadStations(const std::string& text,
                                                        std::size_t* records) {
  const smr::input::InputOpener opener = [&text](const std::string&, std::string&) {
    return std::make_unique<smr::input::ByteInput>(text);
  };
  smr::input::ClimateInput input({"input"}, smr::input::InputFormat::Auto, opener);
  std::vector<std::vector<smr::StationYear>> stations;
  std::string key;
  smr::input::RecordRun run;
  while (true) {
    const smr::input::InputEvent event = input.NextRun(run);
    if (event.outcome == smr::ReadOutcome::EndOfInput) break;
    if (event.outcome != smr::ReadOutcome::Record) continue;
    *records += run.size();
    if (stations.empty() || run.stationKey != key) {
      stations.emplace_back();
      key = run.stationKey;
    }
    for (smr::StationYear& year : run.years) stations.back().push_back(std::move(year));
  }
  return stations;
}

void BM_InputParse(benchmark::State& state) {
  if (InputHead().empty()) {
    state.SkipWithError("SMR_BENCH_INPUT names no input");
    return;
  }
  std::size_t records = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ReadStations(InputHead(), &records).size());
  state.SetItemsProcessed(static_cast<std::int64_t>(records));
}
BENCHMARK(BM_InputParse)->Unit(benchmark::kMillisecond);

void BM_InputSimulate(benchmark::State& state) {
  if (InputHead().empty()) {
    state.SkipWithError("SMR_BENCH_INPUT names no input");
    return;
  }
  std::size_t records = 0;
  const std::vector<std::vector<smr::StationYear>> stations = ReadStations(InputHead(), &records);
  for (auto _ : state) {
    for (const std::vector<smr::StationYear>& years : stations) {
      const smr::StationResult result = smr::SimulateStation(years, smr::ModelConstants{});
      benchmark::DoNotOptimize(result.years.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
}
BENCHMARK(BM_InputSimulate)->Unit(benchmark::kMillisecond);

// The station-years of bench/large_run.py's input, made the same way: its
// five climates, each month's temperature within 1.5 °C of the climate's and
// its precipitation 60 to 140 % of it, one decimal, in 997 stations of 30
// years (the large input repeats them under new names).
std::string LargeRunStations() {
  struct Climate {
    std::array<float, 12> temperature, precipitation;
  };
  const std::array<Climate, 5> kClimates = {{
      {{-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3},
       {40, 35, 45, 50, 45, 30, 20, 25, 35, 45, 50, 45}},
      {{10, 11, 13, 15, 19, 23, 26, 26, 23, 18, 14, 11},
       {95, 80, 70, 45, 25, 8, 2, 5, 30, 80, 110, 115}},
      {{12, 15, 19, 24, 29, 33, 35, 34, 31, 25, 18, 13}, {12, 10, 8, 3, 1, 0, 4, 6, 2, 5, 8, 14}},
      {{20, 18, 12, 6, 2, 0, -1, 1, 4, 9, 14, 19},
       {60, 55, 65, 70, 90, 85, 80, 75, 60, 65, 55, 60}},
      {{26, 26.5, 27, 27, 27.5, 27, 26.5, 26.5, 26, 26, 26, 26},
       {200, 180, 210, 240, 230, 190, 170, 180, 200, 230, 250, 240}},
  }};
  std::mt19937 rng(30u);
  std::uniform_int_distribution<int> degrees(0, 55);
  std::uniform_int_distribution<int> minutes(0, 59);
  std::uniform_real_distribution<float> noise(-1.5f, 1.5f);
  std::uniform_real_distribution<float> share(0.6f, 1.4f);
  std::string text;
  char field[32];
  for (int station = 0; station < 997; ++station) {
    const Climate& climate = kClimates[static_cast<std::size_t>(station) % kClimates.size()];
    const int latitude = degrees(rng);
    const int latitudeMinutes = minutes(rng);
    const char hemisphere = station % 3 == 2 ? 'S' : 'N';
    for (int year = 0; year < 30; ++year) {
      std::snprintf(field, sizeof field, "ST%012d  GEN1%2d%2d%c", station, latitude,
                    latitudeMinutes, hemisphere);
      text += field;
      text += " 0 0E  0.0";
      for (const float p : climate.precipitation) {
        std::snprintf(field, sizeof field, "%5.1f", std::max(0.0f, p * share(rng)));
        text += field;
      }
      for (const float t : climate.temperature) {
        std::snprintf(field, sizeof field, "%5.1f", t + noise(rng));
        text += field;
      }
      std::snprintf(field, sizeof field, "%3d  0M \r\n", 1 + year % 99);
      text += field;
    }
  }
  return text;
}

// The (x, y) of every call of smr::climate::Power that the model makes on those
// stations, in order, seen through the benchmark builds' hook.
using PowerArguments = std::vector<std::pair<float, float>>;
const PowerArguments& ModelPowerArguments() {
  static const PowerArguments arguments = [] {
    std::size_t records = 0;
    const std::vector<std::vector<smr::StationYear>> stations =
        ReadStations(LargeRunStations(), &records);
    static PowerArguments recorded;
    benchmark::DoNotOptimize(smr::climate::HeatTerm(1.0f));  // its table is made before, once
    smr::climate::detail::powerHook = [](float x, float y) { recorded.emplace_back(x, y); };
    for (const std::vector<smr::StationYear>& years : stations)
      benchmark::DoNotOptimize(smr::SimulateStation(years, smr::ModelConstants{}).years.data());
    smr::climate::detail::powerHook = nullptr;
    return std::move(recorded);
  }();
  return arguments;
}

// The power over the model's arguments, with the time of one call in `per_call`.
template <typename Pow>
void PowerOverModelArguments(benchmark::State& state, Pow pow) {
  const PowerArguments& arguments = ModelPowerArguments();
  // An empty record means that the hooked power.cc was not linked in place of
  // the library's.
  if (arguments.empty()) {
    state.SkipWithError("no call of climate::Power recorded");
    return;
  }
  float sum = 0.0f;
  for (auto _ : state) {
    for (const auto& [x, y] : arguments) sum += pow(x, y);
    benchmark::DoNotOptimize(sum);
  }
  const auto calls = static_cast<double>(arguments.size());
  state.counters["per_call"] = benchmark::Counter(
      calls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["calls"] = calls;
}

void BM_Power(benchmark::State& state) {
  PowerOverModelArguments(state, [](float x, float y) { return smr::climate::Power(x, y); });
  // How many of the calls the fast path leaves to the exact comparison.
  double exact = 0;
  for (const auto& [x, y] : ModelPowerArguments()) {
    float result = 0.0f, below = 0.0f, above = 0.0f;
    if (!smr::climate::detail::TryFastPower(x, y, result, below, above)) ++exact;
  }
  state.counters["exact_path"] = exact;
}
BENCHMARK(BM_Power)->Unit(benchmark::kMicrosecond);

void BM_StdPow(benchmark::State& state) {
  PowerOverModelArguments(state, [](float x, float y) { return std::pow(x, y); });
}
BENCHMARK(BM_StdPow)->Unit(benchmark::kMicrosecond);

// A 64 KiB block of CSV station-years and a few records more, every field
// quoted (as tools that quote all write it) or none.
constexpr std::size_t kCsvBlock = 1 << 16;
std::string CsvStationYears(bool quoted) {
  const std::string q = quoted ? "\"" : "";
  std::string text;
  for (int i = 0; text.size() < kCsvBlock + 4096; ++i) {
    text += q + "STATION " + std::to_string(i % 500) + q + "," + q + std::to_string(1950 + i % 60) +
            q + "," + q + "40.5" + q;
    for (const char* value : {"-5.0", "-3.0", "1.0",  "3.0",  "9.0",  "14.0", "18.0", "17.0",
                              "12.0", "7.0",  "1.0",  "-3.0", "40.0", "35.0", "45.0", "55.0",
                              "70.0", "80.0", "75.0", "65.0", "50.0", "45.0", "50.0", "45.0"}) {
      text += "," + q + value + q;
    }
    text += "\r\n";
  }
  return text;
}

// Where the reading thread ends the block.
void BM_CsvBlockEnd(benchmark::State& state) {
  const bool quoted = state.range(0) != 0;
  const std::string text = CsvStationYears(quoted);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::size_t cut = smr::input::CsvBlockEnd(text, kCsvBlock, ',', false);
    benchmark::DoNotOptimize(cut);
    bytes += cut;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetLabel(quoted ? "all quoted" : "unquoted");
}
BENCHMARK(BM_CsvBlockEnd)->Arg(1)->Arg(0);

// The records of that block as a helper thread parses them, for the share
// of the work left on the reading thread.
void BM_ParseCsvBlock(benchmark::State& state) {
  const bool quoted = state.range(0) != 0;
  const std::string text = CsvStationYears(quoted);
  const std::string block = text.substr(0, smr::input::CsvBlockEnd(text, kCsvBlock, ',', false));
  std::vector<std::string> names = {"station", "year", "latitude"};
  for (const char* kind : {"t", "p"}) {
    for (int m = 1; m <= 12; ++m)
      names.push_back(kind + std::string(m < 10 ? "0" : "") + std::to_string(m));
  }
  smr::input::CsvSchema schema;
  std::string error;
  if (!smr::input::ParseCsvHeader(names, schema, error)) state.SkipWithError(error.c_str());
  struct Count : smr::input::BlockSink {
    std::int64_t good = 0;
    void Record(smr::input::InputRecord&, std::int64_t) override { ++good; }
    void Bad(std::string_view, std::int64_t, std::int64_t) override {}
  } count;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        smr::input::ParseCsvBlock(block, schema, smr::input::DialectOf(','), count));
  }
  // Every row is a good record, or the figure is not that of good records.
  const auto rows = std::count(block.begin(), block.end(), '\n');
  if (count.good != rows * static_cast<std::int64_t>(state.iterations())) {
    state.SkipWithError("a bad record in the block");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(block.size()));
  state.SetLabel(quoted ? "all quoted" : "unquoted");
}
BENCHMARK(BM_ParseCsvBlock)->Arg(1)->Arg(0);
// The order check of the reading thread, once per station: stations with
// keys like a CSV file's station ids, one in a thousand coming back after
// the others; the argument: how many stations.
void BM_StationOrderNext(benchmark::State& state) {
  std::vector<std::string> keys;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    keys.push_back("USW000" + std::to_string(i % 1000 == 999 ? i / 2 : i) + " STATION");
  }
  const smr::input::RowPlaces places;
  const smr::input::Origin origin{"in.csv", 1};
  std::size_t warnings = 0;
  const smr::input::Warn warn = [&](const std::string&) { ++warnings; };
  for (auto _ : state) {
    smr::input::StationOrder order;
    for (std::size_t i = 1; i < keys.size(); ++i) {
      order.Next(keys[i - 1], keys[i - 1], origin, keys[i], keys[i], "", origin, places, warn);
    }
  }
  benchmark::DoNotOptimize(warnings);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(keys.size() - 1));
}
BENCHMARK(BM_StationOrderNext)->Arg(10000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
