// The regimes' names, codes and colours as the R side shows them: the
// factor levels of the tables and the categories and colour table of the
// rasters, from the model's code tables and palette.
#include "smr/codes.h"

#include <Rcpp.h>

#include <string>

#include "smr/colours.h"
#include "tables.h"

// moisture and temperature: the levels of the tables' factors (codes 1
// up); temperature_regime: the names of the rasters' temperature codes 1 to
// 10 (iso variants included); colours: the moisture codes' colour table,
// code 0 (missing) transparent.
// [[Rcpp::export]]
Rcpp::List smr_codes() {
  const auto& regimeNames = smr::TemperatureRegimeCodeNames();
  Rcpp::CharacterVector regimes(static_cast<R_xlen_t>(regimeNames.size() - 1));
  for (std::size_t code = 1; code < regimeNames.size(); ++code) {
    regimes[static_cast<R_xlen_t>(code - 1)] = std::string(regimeNames[code]);
  }
  const auto count = static_cast<R_xlen_t>(smr::kMoistureCodeColours.size());
  Rcpp::IntegerVector value(count), red(count), green(count), blue(count), alpha(count);
  for (std::size_t code = 0; code < smr::kMoistureCodeColours.size(); ++code) {
    const smr::Colour& c = smr::kMoistureCodeColours[code];
    const auto at = static_cast<R_xlen_t>(code);
    value[at] = static_cast<int>(code);
    red[at] = c.red;
    green[at] = c.green;
    blue[at] = c.blue;
    alpha[at] = code == smr::kMissingCode ? 0 : 255;
  }
  const Rcpp::DataFrame colours = Rcpp::DataFrame::create(
      Rcpp::Named("value") = value, Rcpp::Named("red") = red, Rcpp::Named("green") = green,
      Rcpp::Named("blue") = blue, Rcpp::Named("alpha") = alpha);
  return Rcpp::List::create(Rcpp::Named("moisture") = smr_r::MoistureLevels(),
                            Rcpp::Named("temperature") = smr_r::TemperatureLevels(),
                            Rcpp::Named("temperature_regime") = regimes,
                            Rcpp::Named("colours") = colours);
}
