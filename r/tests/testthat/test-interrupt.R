# Ctrl-C (SIGINT) stops a long read_climate, simulate or classify between two
# blocks of work: R's interrupt condition comes soon after the signal, no
# worker thread is left running, and the next run gives what it gave before.

seconds_since <- function(start) as.numeric(Sys.time() - start, units = "secs")

# The threads of this R process.
threads_now <- function() {
  tasks <- "/proc/self/task"
  if (!dir.exists(tasks)) stop("counting this process's threads needs ", tasks, " (Linux)")
  length(list.files(tasks))
}

# run() with a SIGINT sent to this process `delay` seconds after it starts:
# whether R's interrupt condition ended the run itself, and how long it took.
interrupt_after <- function(delay, run) {
  finished <- NA_real_
  # The shell returns at once, before the signal: while R waits for it,
  # SIGINT is ignored.
  system(sprintf("(sleep %.3f; kill -INT %d) >/dev/null 2>&1 &", delay, Sys.getpid()))
  started <- Sys.time()
  caught <- tryCatch({
    run()
    finished <- seconds_since(started)
    # A run that ended before the signal waits for it here, so that it
    # cannot reach a later test.
    Sys.sleep(delay + 10)
    FALSE
  }, interrupt = function(condition) TRUE)
  list(interrupted = caught && is.na(finished), took = seconds_since(started),
       finished = finished)
}

example_copies <- function(copies) {
  climate <- suppressWarnings(read_climate(example_file()))
  big <- climate[rep(seq_len(nrow(climate)), copies), ]
  big$station <- paste(big$station, rep(seq_len(copies), each = nrow(climate)))
  rownames(big) <- NULL
  big
}

# A CSV of 2,000 copies of the example's stations: 30,000 records.
example_csv <- function() {
  path <- tempfile(fileext = ".csv")
  utils::write.csv(example_copies(2000L), path, row.names = FALSE, na = "")
  path
}

# A one-year raster of `rows` rows of 300 cells from 20 to 60 degrees north,
# climates varying by cell.
climate_grid <- function(rows) {
  grid <- terra::rast(nrows = rows, ncols = 300L, xmin = 0, xmax = 30, ymin = 20, ymax = 60,
                      crs = "EPSG:4326")
  t <- terra::rast(grid, nlyrs = 12L)
  p <- t
  shift <- (seq_len(terra::ncell(grid)) %% 17L) * 0.8
  base_t <- c(-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3)
  base_p <- c(40, 35, 45, 50, 45, 30, 20, 25, 35, 45, 50, 45)
  terra::values(t) <- vapply(base_t, function(v) v + shift, numeric(length(shift)))
  terra::values(p) <- vapply(base_p, function(v) v * (0.4 + shift / 4), numeric(length(shift)))
  list(t = t, p = p)
}

test_that("an interrupt stops a long run soon, leaves no thread and a usable session", {
  csv <- example_csv()
  on.exit(unlink(csv))
  # Each case: the run of `size` units, the calibration size, and the
  # largest size it may be given (which bounds the memory of a run that the
  # signal fails to stop).
  cases <- list(
    list(label = "read_climate", small = 2L, largest = 50L,
         make = function(copies) {
           paths <- rep(csv, copies)
           function() read_climate(paths)
         }),
    list(label = "simulate on one thread", small = 8000L, largest = 60000L,
         make = function(copies) {
           climate <- example_copies(copies)
           function() simulate(climate, threads = 1, tables = "stations")
         }),
    list(label = "simulate on two threads", small = 8000L, largest = 60000L,
         make = function(copies) {
           climate <- example_copies(copies)
           function() simulate(climate, threads = 2, tables = "stations")
         }),
    list(label = "classify on three threads", small = 400L, largest = 3000L,
         make = function(rows) {
           rasters <- climate_grid(rows)
           function() terra::values(classify(rasters$t, rasters$p, threads = 3))
         }))
  run <- NULL
  for (case in cases) {
    # The last case's large input collected now, not while a run is timed.
    run <- NULL
    invisible(gc())
    small <- case$make(case$small)
    expected <- small()  # once, so that what the first run starts is running
    before <- threads_now()
    started <- Sys.time()
    expect_identical(small(), expected, label = paste(case$label, "calibration"))
    per_unit <- seconds_since(started) / case$small
    # A run that would take some 8 s, with the signal 40% of the way in:
    # past the work before the first block, so that the checks between
    # blocks are what stops it.
    size <- min(case$largest, max(case$small, ceiling(8 / per_unit)))
    whole <- size * per_unit
    delay <- whole * 0.4
    run <- case$make(size)
    invisible(gc())
    outcome <- interrupt_after(delay, run)
    expect_true(outcome$interrupted,
                label = sprintf("%s ended by the interrupt (the run finished after %.2f s)",
                                case$label, outcome$finished))
    expect_lt(outcome$took, delay + whole * 0.35,
              label = sprintf("%s: seconds to stop, the signal at %.2f s of some %.2f s",
                              case$label, delay, whole))
    expect_identical(threads_now(), before, label = paste(case$label, "threads after"))
    expect_identical(small(), expected, label = paste(case$label, "run after"))
  }
})
