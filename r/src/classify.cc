// classify(): one block of raster cells, each a station whose years are the
// raster's years, simulated on the worker pool as smr-grid simulates a
// window; the R side reads and writes the blocks.
#include <Rcpp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "smr/codes.h"
#include "smr/input/cell_years.h"
#include "smr/model.h"
#include "smr/usable.h"
#include "workers.h"

namespace {

// Cells a worker takes at a time.
constexpr std::size_t kCellChunk = 64;

// A WHC as the messages show it: "150", "0.5".
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

struct Unusable {
  std::size_t count = 0;
  std::optional<std::size_t> firstCell;
  std::string firstReason;
};

}  // namespace

// temperature, precipitation: cells x (12 x years), degrees C and mm, NA
// missing; latitude: degrees north of each cell, NA when it has none;
// cellWhc: empty, or each cell's WHC (mm), a cell whose WHC the model
// refuses (NA, not above 0) being left missing as unusable. The class
// bands of the cells (cells x (2 + years): the station moisture regime, the
// station temperature regime, each year's moisture regime; NA missing), and
// the cells left missing for values the model cannot use: their count, the
// first (from 1) and why.
// [[Rcpp::export]]
Rcpp::List smr_classify_block(const Rcpp::NumericMatrix& temperature,
                              const Rcpp::NumericMatrix& precipitation,
                              const Rcpp::NumericVector& latitude,
                              const Rcpp::NumericVector& cellWhc, double whc, double fc, double fcd,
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
  const double* ownWhc = cellWhc.size() == 0 ? nullptr : REAL(cellWhc);
  int* out = INTEGER(codes);
  const int na = NA_INTEGER;
  std::fill(out, out + cells * bands, na);

  const std::size_t chunks = (cells + kCellChunk - 1) / kCellChunk;
  std::vector<Unusable> unusable(chunks);
  smr_r::ForEachIndexFromR(chunks, threads, [&](std::size_t chunk) {
    std::vector<float> temperatureOf(years * 12), precipitationOf(years * 12);
    std::vector<smr::StationYear> records;
    for (std::size_t c = chunk * kCellChunk; c < std::min(cells, (chunk + 1) * kCellChunk); ++c) {
      // The cell's series as the model's single-precision values.
      for (std::size_t k = 0; k < years * 12; ++k) {
        temperatureOf[k] = static_cast<float>(t[k * cells + c]);
        precipitationOf[k] = static_cast<float>(p[k * cells + c]);
      }
      const smr::input::CellSeries series{lat[c], temperatureOf.data(), precipitationOf.data(),
                                          years, 12};
      std::optional<smr::Unusable> why;
      switch (smr::input::ReadCell(series, records, &why)) {
        case smr::input::CellOutcome::Years:
          break;
        case smr::input::CellOutcome::Missing:
          continue;
        case smr::input::CellOutcome::Unusable: {
          Unusable& u = unusable[chunk];
          if (u.count++ == 0) {
            u.firstCell = c;
            u.firstReason = smr::Describe(*why);
          }
          continue;
        }
      }
      smr::ModelConstants own = constants;
      if (ownWhc) {
        own.wtc = static_cast<float>(ownWhc[c]);
        if (const std::optional<smr::BadConstant> bad = smr::CheckConstants(own)) {
          Unusable& u = unusable[chunk];
          if (u.count++ == 0) {
            u.firstCell = c;
            u.firstReason =
                std::isnan(own.wtc)
                    ? std::string("whc: missing value")
                    : std::string("whc: ").append(Number(own.wtc)).append(": ").append(bad->reason);
          }
          continue;
        }
      }
      const smr::StationResult station = smr::SimulateStation(records, own);
      out[c] = smr::MoistureCode(station.stationRegime);
      const int temperatureCode = smr::TemperatureRegimeCode(
          station.summary.temperatureRegime.value_or(smr::TemperatureRegime{}));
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
