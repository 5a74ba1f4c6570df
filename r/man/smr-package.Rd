\name{smr-package}
\alias{smr-package}
\alias{smr}
\docType{package}
\title{Soil Moisture and Temperature Regimes from Monthly Climate}
\description{
The soil moisture regime model of the smr project for R. A station-year is
twelve monthly mean air temperatures (degrees C) and twelve monthly
precipitation totals (mm); the model simulates day by day over a 360-day
year how water enters and leaves a soil profile of fixed water holding
capacity and classifies every year and every station by its soil moisture
regime (ARIDIC, XERIC, USTIC, UDIC, PERUDIC or UNDEFINED) and soil
temperature regime (PERGELIC to HYPERTHERMIC, with their iso variants).

\itemize{
  \item \code{\link{read_climate}} reads the files that \code{smr-batch}
  reads, classic records or CSV, into a data frame of its CSV columns.
  \item \code{\link{simulate}} gives \code{smr-batch}'s year, station and
  calendar tables as data frames.
  \item \code{\link{classify}} gives \code{smr-grid}'s class layers of
  \pkg{terra} rasters of monthly climate.
}

The model runs in C++ outside R's interpreter, on every core the process
may use unless \code{threads} says otherwise; the results are the same for
any number of threads, and Ctrl-C stops a long run between two blocks of
work. The package links the project's library \code{libsmr.a}, so its
results are those of every other front end of the project.
}
\seealso{
\code{\link{moisture_regimes}} for the names of the regimes.
}
\keyword{package}
