# Each soil its own water holding capacity: the frame's whc column and
# sweeps in simulate(), as smr-batch's CSV whc column and --whc-sweep; a WHC
# raster in classify().

all_tables <- c("years", "stations", "calendars")

# Stations of random climates with their own WHCs: some give none (the
# argument's), one a WHC below 1 mm.
own_whc_stations <- function() {
  climate <- generated_stations(24L, seed = 11L)
  stations <- unique(climate$station)
  own <- rep(c(40, NA, 300, 125.5, NA, 0.5), length.out = length(stations))
  climate$whc <- own[match(climate$station, stations)]
  climate
}

# The rows of `table` that belong to `station`, without the whc column.
rows_of <- function(table, station) {
  rows <- table[table$station == station, names(table) != "whc"]
  rownames(rows) <- NULL
  rows
}

muffled <- function(expression, class) {
  told <- character(0)
  value <- withCallingHandlers(expression, warning = function(w) {
    if (inherits(w, class)) {
      told <<- c(told, conditionMessage(w))
      invokeRestart("muffleWarning")
    }
  })
  list(value = value, told = told)
}

test_that("the frame's whc column gives each station what a run with that whc alone gives", {
  climate <- own_whc_stations()
  ours <- simulate(climate, whc = 90, tables = all_tables)
  # The tables are smr-batch's for the same CSV, whc column included.
  theirs <- batch_tables(csv_of(climate), c("--whc", "90"))
  for (table in all_tables) {
    expect_identical(names(ours[[table]])[1:3], c("station", "code", "whc"))
    expect_same_table(ours[[table]], theirs[[table]], paste("own whc", table))
  }
  expect_identical(ours$stations$whc,
                   f32(ifelse(is.na(climate$whc), 90, climate$whc))[!duplicated(climate$station)])
  # Each station alone with its WHC as the argument.
  regimes <- character(0)
  for (station in unique(climate$station)) {
    own <- climate$whc[climate$station == station][1]
    whc <- if (is.na(own)) 90 else own
    alone <- simulate(climate[climate$station == station, names(climate) != "whc"], whc = whc,
                      tables = all_tables)
    for (table in all_tables) {
      expect_identical(rows_of(ours[[table]], station), alone[[table]],
                       label = paste(station, table))
    }
    regimes <- c(regimes, as.character(alone$stations$moisture_regime))
  }
  # The WHCs matter here: with one WHC for all the regimes are not the same.
  expect_false(identical(as.character(simulate(climate[names(climate) != "whc"],
                                               whc = 90)$stations$moisture_regime), regimes))
})

test_that("a whc column of empty cells is the argument's, and a run without one has none", {
  climate <- own_whc_stations()
  climate$whc <- NA  # read.csv reads a column of empty cells as logical NA
  ours <- simulate(climate, whc = 150)
  expect_identical(ours$years$whc, rep(f32(150), nrow(climate)))
  without <- simulate(climate[names(climate) != "whc"], whc = 150)
  expect_false("whc" %in% names(without$years))
  expect_identical(ours$stations[names(ours$stations) != "whc"], without$stations)
})

test_that("a sweep equals the separate runs, each station's rows for each WHC in turn", {
  climate <- generated_stations(30L, seed = 5L)
  sweep <- c(25, 80.5, 200, 600)
  ours <- simulate(climate, whc = sweep, threads = 1, tables = all_tables)
  for (threads in list(3L, NULL)) {
    expect_identical(simulate(climate, whc = sweep, threads = threads, tables = all_tables), ours)
  }
  theirs <- batch_tables(csv_of(climate), c("--whc-sweep", paste(sweep, collapse = ",")))
  for (table in all_tables) {
    expect_same_table(ours[[table]], theirs[[table]], paste("sweep", table))
  }
  # The separate runs, put in the sweep's order.
  runs <- lapply(sweep, function(whc) simulate(climate, whc = whc, tables = all_tables))
  for (table in all_tables) {
    expected <- do.call(rbind, lapply(unique(climate$station), function(station) {
      do.call(rbind, lapply(seq_along(sweep), function(k) {
        rows <- runs[[k]][[table]]
        rows <- rows[rows$station == station, ]
        cbind(rows[1:2], whc = rep(f32(sweep[k]), nrow(rows)), rows[-(1:2)])
      }))
    }))
    rownames(expected) <- NULL
    expect_same_table(ours[[table]], expected, paste("sweep against the runs,", table))
  }
  expect_gt(length(unique(ours$stations$moisture_regime)), 2)
})

test_that("a sweep does not use the frame's whc column, and says so", {
  climate <- own_whc_stations()
  run <- muffled(simulate(climate, whc = c(50, 150)), "smr_input_warning")
  expect_identical(run$told,
                   "the frame's whc column is not used: a sweep gives every station each WHC")
  expect_identical(run$value, simulate(climate[names(climate) != "whc"], whc = c(50, 150)))
})

test_that("a station whose rows disagree is skipped as smr-batch skips it, or an error", {
  climate <- own_whc_stations()
  stations <- unique(climate$station)
  # A station without a WHC of its own gives 40 in its first row, so that
  # its second (the argument's 200) disagrees; one of 125.5 gives 125 in its
  # last row.
  rows_of_station <- lapply(stations, function(s) which(climate$station == s))
  first_whc <- climate$whc[vapply(rows_of_station, `[`, 1L, 1L)]
  several <- lengths(rows_of_station) > 1L
  a <- which(several & is.na(first_whc))[1]
  b <- which(several & first_whc %in% 125.5)[1]
  expect_false(is.na(a) || is.na(b))
  climate$whc[rows_of_station[[a]][1]] <- 40
  last <- rows_of_station[[b]][length(rows_of_station[[b]])]
  climate$whc[last] <- 125
  messages <- c(
    sprintf("climate row %d: station '%s' gives whc 200 here and 40 at row %d; %s",
            rows_of_station[[a]][2], stations[a], rows_of_station[[a]][1],
            "none of its years is simulated"),
    sprintf("climate row %d: station '%s' gives whc 125 here and 125.5 at row %d; %s",
            last, stations[b], rows_of_station[[b]][1], "none of its years is simulated"))
  messages <- messages[order(c(rows_of_station[[a]][2], last))]
  run <- muffled(simulate(climate, tables = all_tables), "smr_bad_record_warning")
  expect_identical(run$told, messages)
  # smr-batch skips the same stations and simulates the others alike.
  theirs <- batch_tables(csv_of(climate))
  expect_length(grep("gives whc .* none of its years is simulated", theirs$errors), 2L)
  for (table in all_tables) {
    expect_same_table(run$value[[table]], theirs[[table]], paste("refused stations", table))
  }
  expect_false(any(stations[c(a, b)] %in% run$value$stations$station))
  expect_true(all(stations[-c(a, b)] %in% run$value$stations$station))
  error <- expect_error(simulate(climate, strict = TRUE), class = "smr_bad_record_error")
  expect_identical(conditionMessage(error), messages[1])
  expect_error(simulate(climate, strict = NA), "strict: TRUE or FALSE expected")
})

test_that("a bad WHC in a row or in the argument is refused with its message", {
  climate <- own_whc_stations()
  rows <- list(
    list(whc = -5, message = "climate row 2: whc: -5: the water holding capacity must be above 0 mm"),
    list(whc = 0, message = "climate row 2: whc: 0: the water holding capacity must be above 0 mm"),
    list(whc = 1e39,
         message = "climate row 2: whc: 1e+39: the water holding capacity must be a finite number of mm"))
  for (case in rows) {
    bad <- climate
    bad$whc[2] <- case$whc
    error <- expect_error(simulate(bad), class = "smr_bad_record_error")
    expect_identical(conditionMessage(error), case$message)
  }
  text <- climate
  text$whc <- as.character(text$whc)
  expect_error(simulate(text), "whc: numbers expected, got character", fixed = TRUE)
  arguments <- list(
    list(whc = c(100, 0), message = "whc: value 2 of the sweep, 0: the water holding capacity must be above 0 mm"),
    list(whc = c(NA, 100), message = "whc: value 1 of the sweep, NA: the water holding capacity must be above 0 mm"),
    list(whc = -1, message = "whc: the water holding capacity must be above 0 mm"),
    list(whc = "150", message = "whc: a number or a vector of numbers expected, got \"150\""),
    list(whc = numeric(0), message = "whc: a number or a vector of numbers expected, got numeric(0)"))
  for (case in arguments) {
    error <- expect_error(simulate(climate, whc = case$whc), class = "smr_argument_error")
    expect_identical(conditionMessage(error), case$message)
  }
  expect_error(simulate(climate, whc = c(100, 200), fc = 0),
               "fc: the soil temperature excess must be above 0", fixed = TRUE)
})

# The classes of `rasters` with each cell's own WHC, `whc` (a value per
# cell, NA where the cell is to be missing), made of runs with one WHC each.
per_cell_classes <- function(rasters, whc) {
  expected <- NULL
  for (value in unique(whc[!is.na(whc)])) {
    codes <- codes_of(classify(rasters$t, rasters$p, whc = value))
    if (is.null(expected)) expected <- array(NA_integer_, dim(codes))
    expected[which(whc == value), ] <- codes[which(whc == value), ]
  }
  expected
}

classify_told <- function(...) muffled(classify(...), "smr_unusable_warning")

test_that("a WHC raster on the climate grid gives each cell what a run with its WHC gives", {
  rasters <- climate_rasters(geographic(), 2L, function(v) {
    v$t[1, 5] <- NA  # the sea: missing whatever its WHC
    v
  })
  whc <- terra::rast(rasters$t, nlyrs = 1L)
  values <- rep(c(30, 120, 400, 75), length.out = terra::ncell(whc))
  values[c(3, 8, 13)] <- c(NA, 0, -2)
  terra::values(whc) <- values
  run <- classify_told(rasters$t, rasters$p, whc = whc)
  expect_identical(run$told,
                   paste("3 cells left missing for values the model cannot use (first at column",
                         "3, row 1: whc: missing value)"))
  kept <- values
  kept[c(1, 3, 8, 13)] <- NA
  expect_identical(codes_of(run$value), per_cell_classes(rasters, kept))
  expect_identical(names(run$value), names(classify(rasters$t, rasters$p)))
  # The WHCs matter here.
  expect_false(identical(codes_of(classify(rasters$t, rasters$p, whc = 30)),
                         codes_of(classify(rasters$t, rasters$p, whc = 400))))
  terra::values(whc) <- -1
  zero <- classify_told(rasters$t, rasters$p, whc = whc)
  expect_match(zero$told, paste0("^19 cells left missing .*\\(first at column 2, row 1: whc: -1: ",
                                 "the water holding capacity must be above 0 mm\\)$"))
})

test_that("a WHC raster on another grid is resampled with terra by the average", {
  rasters <- climate_rasters(geographic(), 1L)
  cases <- list(
    list(label = "a finer grid", method = terra::resample,
         whc = geographic(8L, 10L, 0.5),
         told = "whc: resampled onto temperature's grid (the average of its cells)"),
    list(label = "another coordinate system", method = terra::project,
         whc = terra::rast(nrows = 12L, ncols = 14L, xmin = -1e5, xmax = 6.5e5, ymin = 4.5e6,
                           ymax = 5.3e6, crs = "EPSG:3857"),
         told = "whc: resampled onto temperature's grid (the average of its cells, projected)"))
  for (case in cases) {
    whc <- case$whc
    cells <- terra::ncell(whc)
    terra::values(whc) <- 20 + ((seq_len(cells) * 37) %% 23) * 15
    said <- character(0)
    ours <- withCallingHandlers(classify(rasters$t, rasters$p, whc = whc),
                                smr_resampled_message = function(m) {
                                  said <<- c(said, conditionMessage(m))
                                  invokeRestart("muffleMessage")
                                })
    expect_identical(said, case$told, label = case$label)
    resampled <- as.vector(terra::values(case$method(whc, rasters$t, method = "average")))
    expect_gt(length(unique(resampled)), 3L)
    expect_false(anyNA(resampled))
    expect_identical(codes_of(ours), per_cell_classes(rasters, resampled), label = case$label)
  }
})

test_that("a WHC raster of more than one layer is refused", {
  rasters <- climate_rasters(geographic(), 1L)
  expect_error(classify(rasters$t, rasters$p, whc = rasters$t[[1:2]]),
               "whc: a SpatRaster of one layer expected, got 2 layers", fixed = TRUE)
})

test_that("read_climate keeps a CSV's whc column for simulate", {
  climate <- own_whc_stations()
  path <- csv_of(climate)
  read <- read_climate(path)
  expect_identical(names(read)[6], "whc")
  expect_identical(read$whc, f32(climate$whc))
  ours <- simulate(read, whc = 90, tables = all_tables)
  theirs <- batch_tables(path, c("--whc", "90"))
  for (table in all_tables) {
    expect_same_table(ours[[table]], theirs[[table]], paste("read_climate's whc,", table))
  }
  # A file whose rows give none has no whc column.
  expect_false("whc" %in% names(read_climate(csv_of(climate[names(climate) != "whc"]))))
})
