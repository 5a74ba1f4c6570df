\name{simulate}
\alias{simulate}
\title{The year, station and calendar tables of smr-batch}
\description{
Simulates every station of a climate data frame and gives
\code{smr-batch}'s tables (\code{--years}, \code{--stations},
\code{--calendars}) as data frames, with its columns and values.
}
\usage{
simulate(climate, whc = 200, fc = 2.5, fcd = 0.66, threads = NULL,
         group_by = NULL, tables = c("years", "stations"))
}
\arguments{
  \item{climate}{a data frame with \code{smr-batch}'s CSV input columns
  (from \code{\link{read_climate}}, \code{read.csv}, readr or data.table):
  \code{station}, \code{year}, \code{latitude}, \code{t01} to \code{t12},
  \code{p01} to \code{p12}, and optionally \code{code}, \code{longitude} and
  \code{units} (\code{"metric"} or \code{"english"}). Names are matched
  without regard to case or surrounding blanks; other columns are ignored.}
  \item{whc}{the water holding capacity of the profile, mm: above 0.}
  \item{fc}{how much warmer the soil is than the air, degrees C: above 0.}
  \item{fcd}{the share of the air's seasonal amplitude the soil keeps: above
  0 and at most 1.}
  \item{threads}{the number of threads; \code{NULL}, one per core the
  process may use. The tables are the same for any number. The stations run
  in blocks outside R's interpreter, and R's interrupt is checked between
  two blocks, once every thread of the block has ended: an interrupt
  (Ctrl-C) stops a long run and leaves no thread running.}
  \item{group_by}{\code{NULL}: consecutive rows with the same station text
  form one station, as in \code{smr-batch}; \code{"station"}: every row of
  a station wherever it stands, as \code{smr-batch --group-by station}
  (stations in the order of their first row, each one's years sorted stably
  by year).}
  \item{tables}{which tables to make, of \code{"years"}, \code{"stations"}
  and \code{"calendars"}. The calendars hold 360 integer columns a
  station-year: a million station-years of them take about 1.5 GB.}
}
\value{
A list of the data frames asked for, in the order \code{years},
\code{stations}, \code{calendars}, with the columns of \code{smr-batch}'s
tables in their order (see its README, \emph{Outputs}): counts, years and
positions as integers; potential evapotranspiration, soil temperatures,
means and frequencies as the model's single-precision values widened
exactly; latitudes and longitudes as given (\code{NA} for a missing
longitude); flags (\code{temperature_regime_iso}, \code{all_months_wet},
\code{condition_01} to \code{condition_14}, \code{frequent_01} to
\code{frequent_14}) as logical; \code{hemisphere} a factor of \code{N} and
\code{S}; \code{moisture_regime} a factor with the levels
\code{\link{moisture_regimes}()} and \code{temperature_regime} one with the
levels \code{\link{temperature_regimes}()} (\code{NA} for a year without
one), the iso variant being \code{temperature_regime_iso}. A station of one
year has its \code{frequency_*} and \code{frequent_*} \code{NA}. The
\code{code} of a row without one is \code{""}.
}
\details{
Rows out of order give \code{smr-batch}'s warnings, of class
\code{smr_row_order_warning}, naming rows by their number from 1: a station
whose rows are apart (\code{climate row 13: station 'A' comes back after
station 'B' (from row 12) and is read as another station; ...}), a year lower
than the one before it or the same again. A decimal latitude enters the model
cut to the whole minute towards the equator (25.995 is 25 degrees 59
minutes), as \code{smr-batch} reads a CSV latitude; the tables show it as
given. A row the model cannot use is an error of class
\code{smr_bad_record_error} naming the row and the column; constants that
break the model's rules are an error with the model's message.
}
\seealso{
\code{\link{read_climate}}, \code{\link{classify}}.
}
\examples{
climate <- read_climate(system.file("extdata", "climate.csv", package = "smr"))
tables <- simulate(climate, threads = 1)
tables$stations[, c("station", "years", "temperature_regime", "moisture_regime")]
table(tables$years$moisture_regime)
}
