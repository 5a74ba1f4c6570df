// classify(): one block of raster cells, each a station whose years are the
// raster's years, simulated on the worker pool as smr-grid simulates a
// window; the R side reads and writes the blocks.
#include <Rcpp.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "smr/climate.h"
#include "smr/climate_table.h"
#include "smr/codes.h"
#include "smr/model.h"
#include "smr/station_summary.h"
#include "workers.h"

namespace {

// Cells a worker takes at a time.
constexpr std::size_t kCellChunk = 64;

struct Unusable {
  std::size_t count = 0;
  std::optional<std::size_t> firstCell;
  std::string firstReason;
};

}  // namespace

// temperature, precipitation: cells x (12 x years), degrees C and mm, NA
// missing; latitude: degrees north of each cell, NA when it has none. The
// class bands of the cells (cells x (2 + years): the station moisture
// regime, the station temperature regime, each year's moisture regime; NA
// missing), and the cells left missing for values the model cannot use:
// their count, the first (from 1) and why.
// [[Rcpp::export]]
Rcpp::List smr_classify_block(Rcpp::NumericMatrix temperature, Rcpp::NumericMatrix precipitation,
                              Rcpp::NumericVector latitude, double whc, double fc, double fcd,
                              int threads) {
  const smr::ModelConstants constants{static_cast<float>(whc), static_cast<float>(fc),
                                      static_cast<float>(fcd)};
  const auto cells = static_cast<std::size_t>(temperature.nrow());
  const std::size_t years = static_cast<std::size_t>(temperature.ncol()) / 12;
  const std::size_t bands = 2 + years;
  Rcpp::IntegerMatrix codes(static_cast<int>(cells), static_cast<int>(bands));
  const double* t = REAL(temperature);
  const double* p = REAL(precipitation);
  const double* lat = REAL(latitude);
  int* out = INTEGER(codes);
  const int na = NA_INTEGER;
  std::fill(out, out + cells * bands, na);

  const std::size_t chunks = (cells + kCellChunk - 1) / kCellChunk;
  std::vector<Unusable> unusable(chunks);
  smr_r::ForEachIndexFromR(chunks, threads, [&](std::size_t chunk) {
    std::vector<smr::StationYear> records(years);
    for (std::size_t c = chunk * kCellChunk; c < std::min(cells, (chunk + 1) * kCellChunk); ++c) {
      if (std::isnan(lat[c])) continue;
      bool complete = true;
      for (std::size_t k = 0; k < years * 12 && complete; ++k) {
        complete = !std::isnan(t[k * cells + c]) && !std::isnan(p[k * cells + c]);
      }
      if (!complete) continue;
      smr::StationYear record;
      smr::SetDecimalLatitude(lat[c], record);
      record.unitsLetter = 'M';
      std::optional<std::string> reason;
      for (std::size_t y = 0; y < years && !reason; ++y) {
        record.year = static_cast<std::int16_t>(y + 1);
        for (std::size_t m = 0; m < 12; ++m) {
          record.temperature[m] = static_cast<float>(t[(y * 12 + m) * cells + c]);
          record.precipitation[m] = static_cast<float>(p[(y * 12 + m) * cells + c]);
        }
        reason = smr::input::WhyUnusable(record);
        records[y] = record;
      }
      if (reason) {
        Unusable& u = unusable[chunk];
        if (u.count++ == 0) {
          u.firstCell = c;
          u.firstReason = std::move(*reason);
        }
        continue;
      }
      const smr::StationResult station = smr::SimulateStation(records, constants);
      out[c] = smr::MoistureCode(station.stationRegime);
      const int temperatureCode =
          smr::TemperatureRegimeCode(model::StationTemperatureRegime(station));
      out[cells + c] = temperatureCode == smr::kMissingCode ? na : temperatureCode;
      for (std::size_t y = 0; y < years; ++y) {
        out[(2 + y) * cells + c] = smr::MoistureCode(station.years[y].moistureRegime);
      }
    }
  });
  smr_r::StopOnInterrupt();

  Unusable all;
  for (const Unusable& u : unusable) {
    if (u.count > 0 && !all.firstCell) {
      all.firstCell = u.firstCell;
      all.firstReason = u.firstReason;
    }
    all.count += u.count;
  }
  return Rcpp::List::create(
      Rcpp::Named("codes") = codes, Rcpp::Named("unusable") = static_cast<double>(all.count),
      Rcpp::Named("first") = all.firstCell ? static_cast<double>(*all.firstCell + 1) : NA_REAL,
      Rcpp::Named("reason") = all.firstReason);
}
