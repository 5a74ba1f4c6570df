// smr._core: the model, smr-batch's readers and the grid run for the
// pure-Python layer of the package, which checks and shapes what users give
// and builds the pandas frames. Columns cross as numpy arrays that own their
// C++ buffers (no copy); text crosses as bytes, as smr-batch passes bytes
// through.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/model_options.h"
#include "input/plausibility.h"
#include "python/blocks.h"
#include "python/climate_columns.h"
#include "python/grid.h"
#include "python/station_tables.h"
#include "smr/climate_table.h"
#include "smr/codes.h"
#include "smr/model.h"
#include "smr/regimes.h"
#include "smr/usable.h"
#include "smr/year_columns.h"

namespace py = pybind11;

namespace {

// A numpy array over the vector's buffer, which it takes over.
template <typename T>
py::array ToArray(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
  // The vector moves to the heap so that its buffer outlives this call. The capsule is the array's
  // base: numpy keeps it alive as long as an array refers to the buffer, and its destructor then
  // deletes the vector. Without a base, pybind11 would copy the data.
  auto* held = new std::vector<T>(std::move(values));
  py::capsule owner(held, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(std::move(shape), held->data(), owner);
}

template <typename T>
py::array Column(std::vector<T>&& values) {
  // Read before ToArray empties the vector.
  const auto n = static_cast<py::ssize_t>(values.size());
  return ToArray(std::move(values), {n});
}

// Shapes a flat row-major vector as a table, so element [2][0] of a table 12 wide is values[24].
// The caller must see that rows * width is the vector's size, since numpy trusts the shape it is
// given.
template <typename T>
py::array Matrix(std::vector<T>&& values, std::size_t rows, std::size_t width) {
  return ToArray(std::move(values),
                 {static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(width)});
}

// pybind11 would decode a plain std::string as UTF-8 and raise on bytes that are not; py::bytes
// carries them unchanged. Creates Python objects, so the GIL must be held.
py::list Bytes(const std::vector<std::string>& texts) {
  py::list list(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) list[i] = py::bytes(texts[i]);
  return list;
}

// Copies the items into C++ strings, which the workers can read without the GIL. `what` names the
// argument in the error.
std::vector<std::string> Texts(const py::sequence& items, const char* what) {
  std::vector<std::string> texts;
  texts.reserve(items.size());
  for (const py::handle item : items) {
    // Needed because the cast below would also take a str and encode it as UTF-8.
    if (!py::isinstance<py::bytes>(item))
      throw py::type_error(std::string(what) + ": bytes expected");
    texts.push_back(item.cast<std::string>());
  }
  return texts;
}

// The constants as the Python arguments name them, checked by the model's
// own rule.
smr::ModelConstants Constants(float whc, float fc, float fcd) {
  // Filled by position, so the order here must follow the order of the struct's members.
  const smr::ModelConstants constants{whc, fc, fcd};
  // A value here means a refusal; an empty result means that the constants hold.
  if (const auto bad = smr::CheckConstants(constants)) {
    throw py::value_error(std::string(smr::ConstantName(bad->which)) + ": " +
                          std::string(bad->reason));
  }
  return constants;
}

using FloatRows = py::array_t<float, py::array::c_style | py::array::forcecast>;
using DoubleRows = py::array_t<double, py::array::c_style | py::array::forcecast>;
using DoubleColumn = py::array_t<double, py::array::c_style | py::array::forcecast>;
using BoolColumn = py::array_t<bool, py::array::c_style | py::array::forcecast>;

// Between two blocks of a long call, on the thread that called it (which
// holds no lock while the model runs): a Ctrl-C (or any signal whose
// handler raises) ends the call with the handler's exception, no worker
// left running.
void CheckSignals() {
  // The callers have released the GIL, and both the signal check and the capture of the Python
  // error need it. It is given up again on leaving, also when the exception is thrown.
  const py::gil_scoped_acquire hold;
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// Rows of a table that a worker converts at a time.
constexpr std::size_t kRowChunk = 4096;

// Reads the files with the GIL released, then moves each column into a dict of arrays. An unknown
// format raises before any reading starts. An input that fails does not raise: the dict still
// holds the rows read before the failure, with the message under "fatal".
py::dict ReadClimate(const std::vector<std::string>& paths, const std::string& format,
                     bool strict) {
  smr::input::InputFormat inputFormat = smr::input::InputFormat::Auto;
  if (format == "classic") {
    inputFormat = smr::input::InputFormat::Classic;
  } else if (format == "csv") {
    inputFormat = smr::input::InputFormat::Csv;
  } else if (format != "auto") {
    throw py::value_error("format: '" + format + "' is none of auto, classic, csv");
  }
  smr_python::ClimateRead read;
  {
    // Nothing in this scope may touch a Python object; the arguments are already C++ values, and
    // CheckSignals takes the GIL back for itself.
    py::gil_scoped_release release;
    read = smr_python::ReadClimateColumns(paths, inputFormat, strict, CheckSignals);
  }
  smr_python::ClimateColumns& c = read.columns;
  // Taken now because the year column is moved away below, while the monthly matrices still need
  // the row count.
  const std::size_t n = c.year.size();
  py::dict out;
  out["station"] = Bytes(c.station);
  out["code"] = Bytes(c.code);
  out["year"] = Column(std::move(c.year));
  out["latitude"] = Column(std::move(c.latitude));
  out["longitude"] = Column(std::move(c.longitude));
  out["temperature"] = Matrix(std::move(c.temperature), n, 12);
  out["precipitation"] = Matrix(std::move(c.precipitation), n, 12);
  out["whc"] = c.whcColumn ? Column(std::move(c.whc)) : py::object(py::none());
  out["bad_records"] = read.badRecords;
  out["notes"] = read.notes;
  out["fatal"] = read.fatal;
  // True only for the File kind of failure; "fatal" holds the message whatever the kind.
  out["file_failed"] = read.failure == smr::input::InputFailure::File;
  return out;
}

// Checks constants and shapes and copies the text while holding the GIL, then converts, groups and
// simulates the rows without it, and last moves the tables into dicts. A bad row raises
// ValueError. Refused stations do not: the first refusal is returned under "refusal" with tables
// that have no rows.
py::dict SimulateTable(const py::sequence& station, const py::sequence& code,
                       const DoubleColumn& year, const DoubleColumn& latitude,
                       const DoubleColumn& longitude, const BoolColumn& english,
                       const DoubleRows& temperature, const DoubleRows& precipitation,
                       const std::optional<DoubleColumn>& rowWhc, bool byStation, float whc,
                       const std::vector<float>& sweep, float fc, float fcd, int threads) {
  const smr::ModelConstants constants = Constants(whc, fc, fcd);
  // Each WHC of the sweep is checked together with the run's other constants before any row is
  // converted, so a bad one raises at once.
  for (const float value : sweep) (void)Constants(value, fc, fcd);
  const auto n = static_cast<py::ssize_t>(station.size());
  // Width 0 stands for a plain column of n values, any other width for n rows of that many. The
  // workers index the raw buffers by row without bounds checks, so these calls must come before
  // them.
  const auto rowsOf = [&](const py::array& a, py::ssize_t width, const char* what) {
    const bool ok = width == 0 ? a.ndim() == 1 && a.shape(0) == n
                               : a.ndim() == 2 && a.shape(0) == n && a.shape(1) == width;
    if (!ok) throw py::value_error(std::string(what) + ": one value per row expected");
  };
  rowsOf(year, 0, "year");
  rowsOf(latitude, 0, "latitude");
  rowsOf(longitude, 0, "longitude");
  rowsOf(english, 0, "units");
  rowsOf(temperature, 12, "temperature");
  rowsOf(precipitation, 12, "precipitation");
  if (rowWhc) rowsOf(*rowWhc, 0, "whc");
  if (static_cast<py::ssize_t>(code.size()) != n)
    throw py::value_error("code: one per row expected");
  const std::vector<std::string> stations = Texts(station, "station");
  const std::vector<std::string> codes = Texts(code, "code");

  const auto rows = static_cast<std::size_t>(n);
  // Sized in full before the threads start: each worker assigns only the elements of its own rows,
  // and no vector grows while others write to it.
  std::vector<smr::StationYear> records(rows);
  std::vector<std::string> ids(rows);
  std::vector<std::optional<float>> whcs(rows);
  smr::input::RowGroups groups;
  smr_python::Tables tables;
  // Declared outside the scope without the GIL, so that the error is raised after the lock is
  // back.
  std::optional<std::pair<std::size_t, std::string>> firstBad;
  std::vector<std::string> plausibility;
  {
    py::gil_scoped_release release;
    // The rows by the conversion every binding shares; the first bad row of
    // each chunk, so that the lowest is told whatever the threads.
    const std::size_t chunks = (rows + kRowChunk - 1) / kRowChunk;
    // Each slot is written only by the worker that has the chunk, so no lock is needed.
    std::vector<std::optional<std::pair<std::size_t, std::string>>> bad(chunks);
    // The last chunk may be short: 10000 rows make 3 chunks, and chunk 2 ends at min(10000, 12288)
    // = 10000, not at a full 4096 rows.
    const auto chunkEnd = [&](std::size_t chunk) {
      return std::min(rows, (chunk + 1) * kRowChunk);
    };
    // A chunk weighs as much as it has rows. At 8192 a thread, a block holds two full chunks per
    // thread, so 8 chunks with 4 threads.
    smr_python::ForEachInBlocks(
        chunks, threads, [&](std::size_t chunk) { return chunkEnd(chunk) - chunk * kRowChunk; },
        [&](std::size_t chunk) {
          // Reused for all rows of the chunk. The optional WHC is set either for every row or for
          // none, so no value lingers from the row before.
          smr::input::ClimateRow row;
          for (std::size_t i = chunk * kRowChunk; i < chunkEnd(chunk); ++i) {
            row.station = stations[i];
            row.code = codes[i];
            row.units = english.data()[i] ? "english" : "metric";
            row.year = year.data()[i];
            row.latitude = latitude.data()[i];
            row.longitude = longitude.data()[i];
            if (rowWhc) row.whc = rowWhc->data()[i];
            // The c_style array type makes the buffer contiguous, so row 2's months are values 24
            // to 35.
            std::copy_n(temperature.data() + i * 12, 12, row.temperature.begin());
            std::copy_n(precipitation.data() + i * 12, 12, row.precipitation.begin());
            // A returned reason means the row was refused. The chunk stops there, since a later
            // row in it could not be the lowest bad one; the other chunks still run.
            if (auto reason = smr::input::RowToStationYear(row, records[i], ids[i], whcs[i])) {
              bad[chunk] = {i, std::move(*reason)};
              return;
            }
          }
        },
        CheckSignals);
    // The slots are in row order, so the first one filled holds the lowest bad row: if chunk 1
    // stopped at row 5000 and chunk 2 at row 9000, row 5000 is told.
    for (auto& first : bad) {
      if (first) {
        firstBad = std::move(first);
        break;
      }
    }
    // After a bad row, the rest of its chunk was never converted, so `records` must not be used.
    if (!firstBad) {
      smr::input::StationPlausibility plausible(constants.wtc);
      for (std::size_t i = 0; i < rows; ++i)
        plausible.AddYear("climate", stations[i], stations[i], records[i]);
      plausibility = plausible.Finish();
      // The years as converted, in the records' 16-bit type, not the doubles that Python passed.
      std::vector<std::int16_t> years(rows);
      for (std::size_t i = 0; i < rows; ++i) years[i] = records[i].year;
      // A sweep gives every station each WHC: the rows' own are not used.
      std::optional<smr::input::RowWhcs> check;
      // `check` also decides below whether the simulation gets the rows' WHCs, so grouping and
      // simulating go by the same choice.
      if (rowWhc && sweep.empty()) check = smr::input::RowWhcs{whcs, constants.wtc};
      groups = smr::input::GroupRows(stations, years, ids, byStation,
                                     {0, "sort the rows by station, or use group_by=\"station\""},
                                     check);
      // When any station is refused nothing is simulated; `tables` stays empty and the dicts below
      // are still built, with no rows.
      if (groups.refusals.empty()) {
        // The coordinates are read from the caller's arrays, which the arguments keep alive for
        // the whole call.
        const smr_python::Rows table{records,
                                     ids,
                                     {latitude.data(), rows},
                                     {longitude.data(), rows},
                                     check ? std::span<const std::optional<float>>(whcs)
                                           : std::span<const std::optional<float>>()};
        tables = smr_python::SimulateTables(groups, table, constants, sweep, threads, CheckSignals);
      }
    }
  }
  // The row number counts from 0, so the first row of the table is told as "climate row 0".
  if (firstBad) {
    throw py::value_error("climate row " + std::to_string(firstBad->first) + ": " +
                          firstBad->second);
  }

  py::dict out;
  out["warnings"] = groups.warnings;
  // The first station refused, as the first bad row is: nothing simulated.
  out["refusal"] = groups.refusals.empty() ? py::object(py::none())
                                           : py::object(py::str(groups.refusals.front()));
  smr_python::YearColumns& y = tables.years;
  // Taken before the move of `year` leaves it empty; every matrix below needs it as its row count.
  const std::size_t yearRows = y.year.size();
  py::dict years;
  years["input"] = Column(std::move(y.input));
  years["code"] = Bytes(y.code);
  years["whc"] = Column(std::move(y.whc));
  years["year"] = Column(std::move(y.year));
  years["position"] = Column(std::move(y.position));
  years["latitude"] = Column(std::move(y.latitude));
  years["longitude"] = Column(std::move(y.longitude));
  // One bytes object for the whole column, not a list as for the codes: element i of the vector is
  // byte i.
  years["hemisphere"] = py::bytes(std::string(y.hemisphere.begin(), y.hemisphere.end()));
  // The year table's quantities by kind, as YEAR_COLUMNS lists them.
  years["real"] = Matrix(std::move(y.reals), yearRows, smr_python::kRealColumns);
  years["count"] = Matrix(std::move(y.counts), yearRows, smr_python::kCountColumns);
  years["flag"] = Matrix(std::move(y.flags), yearRows, smr_python::kFlagColumns);
  years["temperature_class"] =
      Matrix(std::move(y.temperatureClasses), yearRows, smr_python::kTemperatureColumns);
  years["moisture_regime"] =
      Matrix(std::move(y.moistureRegimes), yearRows, smr_python::kMoistureColumns);
  years["days"] = Matrix(std::move(y.days), yearRows, smr::kDaysPerYear);

  smr_python::StationColumns& s = tables.stations;
  // As with the year rows, the count must be read before `years` is moved out, because the
  // frequency matrices further down use it.
  const std::size_t stationCount = s.years.size();
  py::dict stationTable;
  stationTable["input"] = Column(std::move(s.input));
  stationTable["code"] = Bytes(s.code);
  stationTable["whc"] = Column(std::move(s.whc));
  stationTable["latitude"] = Column(std::move(s.latitude));
  stationTable["longitude"] = Column(std::move(s.longitude));
  stationTable["first_year"] = Column(std::move(s.firstYear));
  stationTable["last_year"] = Column(std::move(s.lastYear));
  stationTable["years"] = Column(std::move(s.years));
  stationTable["temperature_regime"] = Column(std::move(s.temperatureRegime));
  stationTable["temperature_regime_iso"] = Column(std::move(s.temperatureRegimeIso));
  stationTable["mean_annual_soil_temperature"] = Column(std::move(s.meanAnnualSoilTemperature));
  stationTable["summer_soil_temperature"] = Column(std::move(s.summerSoilTemperature));
  stationTable["winter_soil_temperature"] = Column(std::move(s.winterSoilTemperature));
  stationTable["annual_precipitation"] = Column(std::move(s.annualPrecipitation));
  stationTable["annual_pet"] = Column(std::move(s.annualPet));
  stationTable["frequency"] = Matrix(std::move(s.frequency), stationCount, smr::kConditionCount);
  stationTable["frequent"] = Matrix(std::move(s.frequent), stationCount, smr::kConditionCount);
  stationTable["moisture_regime"] = Column(std::move(s.moistureRegime));

  // Filled before the rows are grouped, so these warnings are told even when a station is refused.
  out["plausibility"] = plausibility;
  out["years"] = years;
  out["stations"] = stationTable;
  return out;
}

// The WHC the plausibility rules look at for cell `c`: its own where given;
// one the model cannot use leaves the cell missing, and is not looked at.
float CellWhcToCheck(const smr_python::GridInput& in, std::size_t c, float runWhc) {
  // The comparison is false for NaN as well as for 0 and below, and isfinite removes infinity: 150
  // passes through, while 0, -5 and infinity all become NaN.
  const float whc = in.whc != nullptr ? in.whc[c] : runWhc;
  return whc > 0.0f && std::isfinite(whc) ? whc : std::numeric_limits<float>::quiet_NaN();
}

// Checks the shapes, samples cells for implausible values, runs the grid and moves the outputs
// into a dict. The checks here cover shapes and the run's constants only; values the model cannot
// use are found by FirstUnusable, which the Python side calls on its own.
py::dict SimulateGrid(const FloatRows& temperature, const FloatRows& precipitation,
                      const DoubleColumn& latitude, const std::optional<FloatRows>& cellWhc,
                      float whc, float fc, float fcd, int threads) {
  const smr::ModelConstants constants = Constants(whc, fc, fcd);
  // The number of dimensions is tested first because shape(2) raises an index error of its own on
  // an array with fewer than three.
  if (temperature.ndim() != 3 || temperature.shape(2) != 12) {
    throw py::value_error("temperature: shape (years, cells, 12) expected");
  }
  const py::ssize_t years = temperature.shape(0), cells = temperature.shape(1);
  if (precipitation.ndim() != 3 || precipitation.shape(0) != years ||
      precipitation.shape(1) != cells || precipitation.shape(2) != 12) {
    throw py::value_error("precipitation: the shape of temperature expected");
  }
  if (latitude.ndim() != 1 || latitude.shape(0) != cells) {
    throw py::value_error("latitude: one value per cell expected");
  }
  if (cellWhc && (cellWhc->ndim() != 1 || cellWhc->shape(0) != cells)) {
    throw py::value_error("whc: one value per cell expected");
  }
  // Holds bare pointers into the argument arrays and copies nothing; those arrays must outlive
  // every use of `in`, as they do until this function returns.
  smr_python::GridInput in;
  in.years = static_cast<std::size_t>(years);
  in.cells = static_cast<std::size_t>(cells);
  in.temperature = temperature.data();
  in.precipitation = precipitation.data();
  in.latitude = latitude.data();
  // Left null without a WHC per cell, which makes the grid run use the constants' WHC for all
  // cells.
  if (cellWhc) in.whc = cellWhc->data();
  smr_python::GridOutput g;
  smr::input::PlausibilityCheck check;
  {
    py::gil_scoped_release release;
    // Looks at every SampleStride-th cell, on this thread and before the workers start. With no
    // cells the body never runs.
    for (std::size_t c = 0; c < in.cells; c += smr::input::SampleStride(in.cells)) {
      // Same layout as the grid run reads: the cell's first month is at c * 12, and its next year
      // lies in.cells * 12 values further on. The latitude is given as 0.0.
      check.AddCell(
          "cell " + std::to_string(c),
          {0.0, in.temperature + c * 12, in.precipitation + c * 12, in.years, in.cells * 12},
          CellWhcToCheck(in, c, constants.wtc));
    }
    g = smr_python::SimulateGrid(in, constants, threads, CheckSignals);
  }
  py::dict out;
  out["cells_without_whc"] = g.cellsWithoutWhc;
  out["station_moisture_regime"] = Column(std::move(g.stationRegime));
  out["moisture_regime"] = Matrix(std::move(g.moistureRegime), in.years, in.cells);
  out["temperature_regime"] = Matrix(std::move(g.temperatureRegime), in.years, in.cells);
  out["temperature_regime_iso"] = Matrix(std::move(g.temperatureRegimeIso), in.years, in.cells);
  out["mean_annual_soil_temperature"] =
      Matrix(std::move(g.meanAnnualSoilTemperature), in.years, in.cells);
  out["summer_soil_temperature"] = Matrix(std::move(g.summerSoilTemperature), in.years, in.cells);
  out["winter_soil_temperature"] = Matrix(std::move(g.winterSoilTemperature), in.years, in.cells);
  out["summer_winter_difference"] = Matrix(std::move(g.summerWinterDifference), in.years, in.cells);
  out["all_months_wet"] = Matrix(std::move(g.allMonthsWet), in.years, in.cells);
  // Warnings name quantities by the arguments of this call. Whatever is neither the lowest
  // temperature nor the WHC is told as precipitation, so a further kind of quantity would need its
  // own case here.
  out["plausibility"] = check.Warnings(
      [](smr::input::PlausibilityQuantity q) {
        return q == smr::input::PlausibilityQuantity::LowestTemperature ? "temperature"
               : q == smr::input::PlausibilityQuantity::Whc             ? "whc"
                                                                        : "precipitation";
      },
      "cells sampled");
  // The axes are count, year, cell, slowest first, matching the index k * years * cells + y *
  // cells + cell at which the grid run stores a count.
  out["counts"] = ToArray(std::move(g.counts),
                          {static_cast<py::ssize_t>(smr_python::kCountColumns),
                           static_cast<py::ssize_t>(in.years), static_cast<py::ssize_t>(in.cells)});
  return out;
}

// The first value of the grids that the model cannot use (NaN, a missing
// value, aside), by the model's own rule: None, or the argument's name, the
// flat index of the value and what is wrong with it.
py::object FirstUnusable(const FloatRows& temperature, const FloatRows& precipitation) {
  // Gives the flat index in C order, or -1 when all values pass. In a grid of 2 years and 3 cells,
  // index 40 is year 1, cell 0, month 4, all counted from 0, since a year takes 36 values.
  const auto first = [](const FloatRows& values, bool (*usable)(float)) {
    const float* data = values.data();
    for (py::ssize_t i = 0; i < values.size(); ++i) {
      if (!std::isnan(data[i]) && !usable(data[i])) return i;
    }
    // Typed like `i`, because a lambda without a declared return type must return the same type
    // everywhere.
    return py::ssize_t{-1};
  };
  // The lambda captures nothing, so it converts to the plain function pointer that `first` takes.
  if (const py::ssize_t at = first(temperature, [](float t) { return smr::UsableTemperature(t); });
      at >= 0) {
    return py::make_tuple(
        "temperature", at,
        std::string("is outside ").append(smr::UsableTemperatureRange()).append(" degrees C"));
  }
  // Reached only when every temperature passed, so a bad precipitation is not told while a bad
  // temperature remains.
  if (const py::ssize_t at =
          first(precipitation, [](float p) { return smr::UsablePrecipitation(p); });
      at >= 0) {
    return py::make_tuple("precipitation", at, "is negative or infinite");
  }
  return py::none();
}

// The names of codes 1 and up (0, missing, is None on the Python side).
std::vector<std::string> MoistureNames() {
  // Leaving out entry 0 shifts the list: the name of code k is at k - 1. Both iterators must come
  // from the one `table`, hence the reference.
  const auto& table = smr::MoistureCodeNames();
  return {table.begin() + 1, table.end()};
}

std::vector<std::string> TemperatureNames() {
  // Shifted by one in the same way: code 1 is the first name of the list.
  const auto& table = smr::TemperatureClassCodeNames();
  return {table.begin() + 1, table.end()};
}

// The kind of a year column as the Python layer names it.
const char* KindName(smr::ColumnKind kind) {
  // These names are also the keys under which SimulateTable stores the matrices of the year table,
  // so the two must change together.
  switch (kind) {
    case smr::ColumnKind::Real:
      return "real";
    case smr::ColumnKind::Count:
      return "count";
    case smr::ColumnKind::Flag:
      return "flag";
    case smr::ColumnKind::TemperatureClass:
      return "temperature_class";
    case smr::ColumnKind::MoistureRegime:
      return "moisture_regime";
  }
  // Reached only by a value that is none of the kinds above. With no default case, compilers can
  // warn when a new kind is not handled.
  return "";
}

// (name, kind) of every year column, in the year table's order.
std::vector<std::pair<std::string, std::string>> YearColumns() {
  // A column's place among those of its own kind is its place in that kind's matrix: in a list of
  // real, count, real, the second real would be column 1 of "real".
  std::vector<std::pair<std::string, std::string>> columns;
  columns.reserve(smr::kYearColumns.size());
  for (const smr::YearColumn& column : smr::kYearColumns) {
    columns.emplace_back(std::string(column.name), KindName(column.kind));
  }
  return columns;
}

// Keeps the year table's order, which is also the order of the first axis of the grid's "counts".
std::vector<std::string> CountNames() {
  std::vector<std::string> names;
  for (const smr::YearColumn& column : smr::kYearColumns) {
    if (column.kind == smr::ColumnKind::Count) names.emplace_back(column.name);
  }
  return names;
}

}  // namespace

// Python finds the module by this name, so it must match the name of the built extension. Each
// py::arg list follows its function's parameter order, and none has a default, so the caller
// passes every argument; None is accepted for the optional `row_whc` and `cell_whc`.
PYBIND11_MODULE(_core, m) {
  m.doc() = "The soil moisture regime model for the smr package (use the package, not this)";
  m.def("read_climate", &ReadClimate, py::arg("paths"), py::arg("format"), py::arg("strict"));
  m.def("simulate_table", &SimulateTable, py::arg("station"), py::arg("code"), py::arg("year"),
        py::arg("latitude"), py::arg("longitude"), py::arg("english"), py::arg("temperature"),
        py::arg("precipitation"), py::arg("row_whc"), py::arg("by_station"), py::arg("whc"),
        py::arg("sweep"), py::arg("fc"), py::arg("fcd"), py::arg("threads"));
  m.def("simulate_grid", &SimulateGrid, py::arg("temperature"), py::arg("precipitation"),
        py::arg("latitude"), py::arg("cell_whc"), py::arg("whc"), py::arg("fc"), py::arg("fcd"),
        py::arg("threads"));
  m.def("first_unusable", &FirstUnusable, py::arg("temperature"), py::arg("precipitation"));
  // Runs the same check as the simulate calls and drops the result, so it returns None or raises
  // ValueError. Its arguments are unnamed and can only be passed by position.
  m.def("check_constants", [](float whc, float fc, float fcd) { (void)Constants(whc, fc, fcd); });
  // The attributes are built once, when the module is imported, and are plain Python lists and
  // numbers from then on.
  m.attr("MOISTURE_NAMES") = MoistureNames();
  m.attr("TEMPERATURE_NAMES") = TemperatureNames();
  m.attr("COUNT_NAMES") = CountNames();
  m.attr("YEAR_COLUMNS") = YearColumns();
  m.attr("MAX_THREADS") = cli::kMaxThreads;
  m.attr("MAX_WHC_SWEEP") = cli::kMaxSweepValues;
}
