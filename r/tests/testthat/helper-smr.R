# The built programs the tests hold the package against: the build's ctest
# passes their paths.
built_program <- function(variable) {
  path <- Sys.getenv(variable)
  if (!nzchar(path)) {
    stop(variable, " is not set: the path of the built program (the build's ctest sets it)")
  }
  if (!file.exists(path)) stop(variable, " is ", path, ", which does not exist")
  path
}

smr_batch <- function() built_program("SMR_BATCH")

# smr-grid, or a skip when the build left it out by name.
smr_grid <- function() {
  left_out <- Sys.getenv("SMR_GRID_LEFT_OUT")
  if (nzchar(left_out)) skip(paste("smr-grid was left out of the build by", left_out))
  built_program("SMR_GRID")
}

example_file <- function() {
  path <- file.path(Sys.getenv("SMR_SOURCE_DIR"), "examples", "climate.dat")
  if (!file.exists(path)) stop("SMR_SOURCE_DIR does not hold examples/climate.dat: ", path)
  path
}

# Runs a program; its standard error as lines, failing on a non-zero status.
run_program <- function(program, arguments) {
  errors <- tempfile()
  on.exit(unlink(errors))
  status <- system2(program, shQuote(arguments), stdout = FALSE, stderr = errors)
  lines <- readLines(errors)
  if (status != 0) stop(basename(program), " failed with status ", status, ": ", lines)
  lines
}

# A value in single precision, as the model holds it, widened back.
f32 <- function(x) readBin(writeBin(as.double(x), raw(), size = 4), "double", size = 4,
                           n = length(x))

moisture_names <- c("ARIDIC", "XERIC", "USTIC", "UDIC", "PERUDIC", "UNDEFINED")
temperature_names <- c("PERGELIC", "CRYIC", "FRIGID", "MESIC", "THERMIC", "HYPERTHERMIC")

# The R type of each column of smr-batch's tables, from batch/README.md.
column_type <- function(name) {
  rules <- c(
    "^(station|code)$" = "text",
    "^(latitude|longitude)$" = "degrees",
    "^hemisphere$" = "hemisphere",
    "^temperature_regime$" = "temperature",
    "^moisture_regime$" = "moisture",
    "^(temperature_regime_iso|all_months_wet|condition_[0-9]{2}|frequent_[0-9]{2})$" = "flag",
    "^whc$" = "real",
    "^(pet_[0-9]{2}|.*_soil_temperature|summer_winter_difference|annual_.*|frequency_[0-9]{2})$" =
      "real")
  for (pattern in names(rules)) if (grepl(pattern, name)) return(rules[[pattern]])
  "integer"  # years, positions, counts and days
}

# One of smr-batch's CSV tables as the R package gives it: each column from
# its text by the column's type.
read_table <- function(path) {
  text <- utils::read.csv(path, colClasses = "character", na.strings = character(0),
                          check.names = FALSE, encoding = "UTF-8")
  for (name in names(text)) {
    values <- text[[name]]
    empty <- values == ""
    text[[name]] <- switch(column_type(name),
      text = values,
      degrees = ifelse(empty, NA_real_, as.numeric(values)),
      real = f32(ifelse(empty, NA_real_, as.numeric(values))),
      integer = as.integer(values),
      flag = ifelse(empty, NA, values == "true"),
      hemisphere = factor(values, levels = c("N", "S")),
      temperature = factor(ifelse(empty, NA, values), levels = temperature_names),
      moisture = factor(values, levels = moisture_names))
  }
  text
}

# smr-batch's three tables for `inputs` read back, and its standard error.
batch_tables <- function(inputs, options = character(0)) {
  dir <- tempfile("batch")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  paths <- file.path(dir, c(years = "years.csv", stations = "stations.csv",
                            calendars = "calendars.csv"))
  names(paths) <- c("years", "stations", "calendars")
  errors <- run_program(smr_batch(),
                        c("--quiet", "--years", paths[["years"]], "--stations",
                          paths[["stations"]], "--calendars", paths[["calendars"]], options,
                          inputs))
  c(lapply(paths, read_table), list(errors = errors))
}

# Every column of `actual` is the one of `expected` with its name, in the
# same place, with the same type and values.
expect_same_table <- function(actual, expected, label) {
  expect_identical(names(actual), names(expected), label = paste(label, "columns"))
  expect_identical(nrow(actual), nrow(expected), label = paste(label, "rows"))
  for (name in names(expected)) {
    expect_identical(actual[[name]], expected[[name]], label = paste0(label, "$", name))
  }
}

# The frame as a CSV file with every digit written, so that smr-batch reads
# the frame's values.
csv_of <- function(climate) {
  text <- climate
  for (name in names(text)) {
    if (is.double(text[[name]])) {
      text[[name]] <- ifelse(is.na(text[[name]]), "", sprintf("%.17g", text[[name]]))
    }
  }
  path <- tempfile(fileext = ".csv")
  utils::write.csv(text, path, row.names = FALSE, na = "")
  path
}

# Stations of one to six years of random climates, from the poles' edges to
# the tropics, some without a longitude; the rows by station, then year.
generated_stations <- function(stations = 60L, seed = 7L) {
  set.seed(seed)
  years <- sample(1:6, stations, replace = TRUE)
  each <- function(values) rep(values, years)
  rows <- sum(years)
  latitude <- round(stats::runif(stations, -60, 72), 4)
  longitude <- round(stats::runif(stations, -180, 180), 4)
  longitude[sample(stations, 4)] <- NA
  season <- -cos(2 * pi * (0:11 + 0.5) / 12)
  mean <- each(stats::runif(stations, -8, 28))
  amplitude <- each(stats::runif(stations, 0, 18) * sign(latitude))
  t <- round(outer(mean, rep(1, 12)) + outer(amplitude, season) +
               matrix(stats::rnorm(rows * 12, 0, 1.5), rows), 1)
  p <- round(outer(each(stats::runif(stations, 3, 160)), rep(1, 12)) *
               matrix(stats::rgamma(rows * 12, shape = 2, scale = 0.5), rows), 1)
  colnames(t) <- sprintf("t%02d", 1:12)
  colnames(p) <- sprintf("p%02d", 1:12)
  data.frame(station = each(sprintf("GENERATED %02d", seq_len(stations))),
             code = each(sprintf("G%03d", seq_len(stations))),
             year = unlist(lapply(years, function(k) 1990L + seq_len(k))),
             latitude = each(latitude), longitude = each(longitude), t, p)
}

base_temperature <- c(-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3)
base_precipitation <- c(40, 35, 45, 50, 45, 30, 20, 25, 35, 45, 50, 45)

# Monthly rasters of `years` years over `grid` (a SpatRaster's geometry):
# the climates vary from cell to cell; `change` may edit the value matrices
# (cells x layers).
climate_rasters <- function(grid, years, change = function(values) values) {
  t <- terra::rast(grid, nlyrs = 12L * years)
  p <- t
  cells <- terra::ncell(t)
  shift <- (seq_len(cells) * 7L) %% 31L
  tv <- vapply(seq_len(12L * years), function(l) {
    base_temperature[(l - 1L) %% 12L + 1L] + shift * 0.9 - 8 + (l - 1L) %/% 12L
  }, numeric(cells))
  pv <- vapply(seq_len(12L * years), function(l) {
    base_precipitation[(l - 1L) %% 12L + 1L] * (0.2 + (seq_len(cells) %% 11L) / 3)
  }, numeric(cells))
  values <- change(list(t = tv, p = pv))
  terra::values(t) <- values$t
  terra::values(p) <- values$p
  list(t = t, p = p)
}

geographic <- function(rows = 4L, columns = 5L, degrees = 1) {
  terra::rast(nrows = rows, ncols = columns, xmin = 0, xmax = columns * degrees, ymin = 38,
              ymax = 38 + rows * degrees, crs = "EPSG:4326")
}

codes_of <- function(raster) {
  values <- terra::values(raster, mat = TRUE)
  storage.mode(values) <- "integer"  # NaN and NA alike
  unname(values)
}
