\name{read_climate}
\alias{read_climate}
\title{Read climate records as smr-batch reads them}
\description{
Reads station-years from classic 163-column records or CSV files with a
header row (separated by \code{,}, \code{;} with a decimal comma, or tab),
each file's format found from its first line, with \code{smr-batch}'s own
reader.
}
\usage{
read_climate(path, strict = FALSE)
}
\arguments{
  \item{path}{one or more file names, read in order as one sequence of
  station-years.}
  \item{strict}{\code{TRUE} makes the first bad record an error instead of a
  warning.}
}
\value{
A data frame with \code{smr-batch}'s CSV input columns: \code{station}
(the whole name), \code{code} (the whole station id, \code{""} when none),
\code{year} (integer, as given), \code{latitude} and \code{longitude}
(signed decimal degrees as given, negative in the south and the west;
\code{NA} for a missing longitude), \code{t01} to \code{t12} (degrees C)
and \code{p01} to \code{p12} (mm), English units already converted. The
values are the single-precision values the model reads, widened exactly.
}
\details{
A record that cannot be read or that the model cannot use (a bad number, a
hemisphere other than N or S, a negative precipitation such as a -99.9
missing-value code, a temperature outside -99.9 to 99.9 degrees C) is
skipped with a warning of class \code{smr_bad_record_warning} holding
\code{smr-batch}'s message, \code{FILE:LINE: reason}; with
\code{strict = TRUE} it is an error of class \code{smr_bad_record_error}.
A note on the input (a classic line far longer than a record) is a warning
of class \code{smr_input_warning}. A file that cannot be read is an error
of class \code{smr_file_error}, a CSV header without its required columns
one of class \code{smr_header_error}, each with \code{smr-batch}'s message.

The files are read on R's thread, which checks R's interrupt every 65,536
records: an interrupt (Ctrl-C) stops a long read.
}
\seealso{
\code{\link{simulate}}, which takes the data frame.
}
\examples{
climate <- read_climate(system.file("extdata", "climate.csv", package = "smr"))
climate[, 1:6]
}
