#!/usr/bin/env Rscript
# Times the R package's simulate() on one large generated input against
# smr-batch writing the same tables (--years and --stations) from it.
#
#   Rscript bench/r_simulate.R BUILD_DIR [--station-years N] [--years-per-station Y]
#                              [--repeat R] [--threads T]
#
# One CSV input of N station-years (default 1,000,000) in stations of Y years
# (default 30) is generated once; it is read into a data frame with
# read_climate() (timed on its own), then simulate() on the frame and
# smr-batch on the file are each run R times (default 3), alternately, on
# every core and on one thread (or the T given). It prints the median wall
# time of each and their ratio, simulate's over smr-batch's. The package is
# taken from BUILD_DIR/r-staging (the staging install of the tests, `ctest
# -R r_stage`) when it is there, else from R's own libraries.
arguments <- commandArgs(trailingOnly = TRUE)
if (length(arguments) < 1L) stop("usage: r_simulate.R BUILD_DIR [--station-years N] ...")
build <- normalizePath(arguments[1])
option <- function(name, default) {
  at <- match(name, arguments)
  if (is.na(at)) default else as.numeric(arguments[at + 1L])
}
station_years <- option("--station-years", 1e6)
years_per_station <- option("--years-per-station", 30)
repeats <- option("--repeat", 3)
threads <- option("--threads", NA)

staging <- file.path(build, "r-staging", "lib", "R", "site-library")
if (dir.exists(file.path(staging, "smr"))) .libPaths(c(staging, .libPaths()))
suppressPackageStartupMessages(library(smr))
batch <- file.path(build, "batch", "smr-batch")
stopifnot(file.exists(batch))

# The climates of bench/large_run.py, varied from year to year.
climates <- list(
  list(t = c(-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3),
       p = c(40, 35, 45, 50, 45, 30, 20, 25, 35, 45, 50, 45)),
  list(t = c(10, 11, 13, 15, 19, 23, 26, 26, 23, 18, 14, 11),
       p = c(95, 80, 70, 45, 25, 8, 2, 5, 30, 80, 110, 115)),
  list(t = c(12, 15, 19, 24, 29, 33, 35, 34, 31, 25, 18, 13),
       p = c(12, 10, 8, 3, 1, 0, 4, 6, 2, 5, 8, 14)),
  list(t = c(20, 18, 12, 6, 2, 0, -1, 1, 4, 9, 14, 19),
       p = c(60, 55, 65, 70, 90, 85, 80, 75, 60, 65, 55, 60)),
  list(t = c(26, 26.5, 27, 27, 27.5, 27, 26.5, 26.5, 26, 26, 26, 26),
       p = c(200, 180, 210, 240, 230, 190, 170, 180, 200, 230, 250, 240)))

set.seed(1)
n <- as.integer(station_years)
stations <- ceiling(n / years_per_station)
station <- rep(seq_len(stations), each = years_per_station)[seq_len(n)]
kind <- (station - 1L) %% length(climates) + 1L
frame <- data.frame(station = sprintf("STATION %07d", station),
                    code = sprintf("G%05d", station %% 100000L),
                    year = as.integer(1900L + (seq_len(n) - 1L) %% years_per_station),
                    latitude = round(((station * 7919) %% 5500) / 100, 2),
                    longitude = round(((station * 104729) %% 36000) / 100 - 180, 2))
frame$latitude[kind == 4L] <- -frame$latitude[kind == 4L]
for (m in 1:12) {
  base_t <- vapply(climates, function(c) c$t[m], 0)[kind]
  base_p <- vapply(climates, function(c) c$p[m], 0)[kind]
  frame[[sprintf("t%02d", m)]] <- round(base_t + runif(n, -1.5, 1.5), 1)
  frame[[sprintf("p%02d", m)]] <- round(pmax(0, base_p * runif(n, 0.6, 1.4)), 1)
}
frame <- frame[c("station", "code", "year", "latitude", "longitude", sprintf("t%02d", 1:12),
                 sprintf("p%02d", 1:12))]
work <- tempfile("r-simulate")
dir.create(work)
on.exit(unlink(work, recursive = TRUE))
input <- file.path(work, "climate.csv")
utils::write.csv(frame, input, row.names = FALSE, quote = FALSE)
rm(frame)
invisible(gc())

seconds <- function(expression) {
  started <- proc.time()[["elapsed"]]
  force(expression)
  proc.time()[["elapsed"]] - started
}

read_time <- seconds(climate <- read_climate(input))
cat(sprintf("input: %d station-years in %d stations (%s); read_climate: %.2f s\n",
            nrow(climate), stations, format(structure(file.size(input), class = "object_size"),
                                             units = "MB"), read_time))

cores <- smr:::smr_available_cores()
thread_counts <- unique(c(cores, if (is.na(threads)) 1L else as.integer(threads)))
rows <- list()
for (count in thread_counts) {
  r_times <- batch_times <- numeric(0)
  for (i in seq_len(repeats)) {
    invisible(gc())
    r_times <- c(r_times, seconds(tables <- simulate(climate, threads = count)))
    stopifnot(nrow(tables$years) == n)
    rm(tables)
    batch_times <- c(batch_times, seconds(system2(batch, c(
      "--quiet", "--threads", count, "--years", file.path(work, "years.csv"), "--stations",
      file.path(work, "stations.csv"), input))))
  }
  rows[[length(rows) + 1L]] <- data.frame(
    threads = count, simulate_s = median(r_times), smr_batch_s = median(batch_times),
    ratio = median(r_times) / median(batch_times))
}
cat(sprintf("median of %d runs each (wall time, seconds):\n", repeats))
print(do.call(rbind, rows), row.names = FALSE, digits = 3)
