\name{moisture_regimes}
\alias{moisture_regimes}
\alias{temperature_regimes}
\title{The names of the regimes}
\description{
The whole-word names of the regimes in the order of the model's code
tables, as the factors of \code{\link{simulate}}'s tables take them as
levels.
}
\usage{
moisture_regimes()
temperature_regimes()
}
\value{
A character vector: \code{"ARIDIC"}, \code{"XERIC"}, \code{"USTIC"},
\code{"UDIC"}, \code{"PERUDIC"}, \code{"UNDEFINED"} (no rule holds: a real
outcome, never missing); \code{"PERGELIC"}, \code{"CRYIC"},
\code{"FRIGID"}, \code{"MESIC"}, \code{"THERMIC"}, \code{"HYPERTHERMIC"}.
}
\examples{
moisture_regimes()
factor("UDIC", levels = moisture_regimes())
}
