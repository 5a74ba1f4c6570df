# Cell-years a thread simulates between two checks of the interrupt.
cell_years_per_thread_block <- 16384

classify <- function(temperature, precipitation, whc = 200, fc = 2.5, fcd = 0.66,
                     latitude = NULL, threads = NULL, filename = "", overwrite = FALSE) {
  for (name in c("temperature", "precipitation")) {
    value <- get(name)
    if (!methods::is(value, "SpatRaster")) {
      fail("smr_argument_error", sprintf("%s: a terra SpatRaster expected, got %s", name,
                                         class(value)[1L]))
    }
    layers <- terra::nlyr(value)
    if (layers == 0L || layers %% 12L != 0L) {
      fail("smr_argument_error",
           sprintf("%s: 12 monthly layers or 12 for each year expected, got %d", name, layers))
    }
  }
  if (terra::nlyr(precipitation) != terra::nlyr(temperature)) {
    fail("smr_argument_error",
         sprintf("precipitation: %d layers where temperature has %d", terra::nlyr(precipitation),
                 terra::nlyr(temperature)))
  }
  same <- tryCatch(terra::compareGeom(temperature, precipitation, stopOnError = FALSE),
                   error = function(e) FALSE)
  if (!isTRUE(same)) {
    fail("smr_argument_error", paste("precipitation: not on temperature's grid (its extent,",
                                     "size or coordinate system differs)"))
  }
  whc_raster <- NULL
  if (methods::is(whc, "SpatRaster")) {
    whc_raster <- whc_on_grid(whc, temperature)
    whc <- 200  # each cell's is checked in its place
  }
  constants <- check_constants(whc, fc, fcd)
  threads <- thread_count(threads)
  if (!is.null(latitude)) {
    latitude <- one_number(latitude, "latitude")
    if (!(latitude >= -90 && latitude <= 90)) {
      fail("smr_argument_error", sprintf("latitude: %s is outside -90 to 90 degrees", latitude))
    }
  } else if (terra::crs(temperature) == "") {
    fail("smr_argument_error",
         "temperature: the raster has no coordinate system; give its cells' latitude = DEGREES")
  }

  years <- terra::nlyr(temperature) %/% 12L
  codes <- smr_codes()
  out <- terra::rast(temperature, nlyrs = 2L + years)
  layer_names <- c("station_moisture_regime", "station_temperature_regime",
                   paste("moisture_regime", seq_len(years)))
  names(out) <- layer_names
  categories <- function() {
    # The layer's name heads its category column, as terra names the layers.
    lapply(seq_along(layer_names), function(i) {
      labels <- if (i == 2L) codes$temperature_regime else codes$moisture
      levels <- data.frame(value = seq_along(labels), label = labels)
      names(levels)[2L] <- layer_names[i]
      levels
    })
  }
  levels(out) <- categories()

  # Blocks of whole rows, read and written in turn; the C++ side runs each on
  # the threads.
  columns <- terra::ncol(temperature)
  rows <- terra::nrow(temperature)
  block_cells <- max(1, thread_total(threads) * cell_years_per_thread_block / years)
  block_rows <- max(1L, min(rows, as.integer(block_cells %/% columns)))
  to_wgs84 <- if (is.null(latitude)) latitude_source(temperature) else NULL

  terra::readStart(temperature)
  on.exit(terra::readStop(temperature), add = TRUE)
  terra::readStart(precipitation)
  on.exit(terra::readStop(precipitation), add = TRUE)
  if (!is.null(whc_raster)) {
    terra::readStart(whc_raster)
    on.exit(terra::readStop(whc_raster), add = TRUE)
  }
  terra::writeStart(out, filename, overwrite = overwrite, datatype = "INT1U", NAflag = 0)
  written <- FALSE
  on.exit(if (!written) try(terra::writeStop(out), silent = TRUE), add = TRUE)
  unusable <- 0
  first_unusable <- ""
  unplaced <- 0
  for (row in seq(1L, rows, by = block_rows)) {
    nrows <- min(block_rows, rows - row + 1L)
    t <- terra::readValues(temperature, row = row, nrows = nrows, col = 1L, ncols = columns,
                           mat = TRUE)
    p <- terra::readValues(precipitation, row = row, nrows = nrows, col = 1L, ncols = columns,
                           mat = TRUE)
    storage.mode(t) <- "double"
    storage.mode(p) <- "double"
    cells <- nrow(t)
    lat <- if (is.null(to_wgs84)) rep(latitude, cells) else to_wgs84(row, nrows)
    unplaced <- unplaced + sum(is.na(lat))
    cell_whc <- if (is.null(whc_raster)) {
      double(0)
    } else {
      as.double(terra::readValues(whc_raster, row = row, nrows = nrows, col = 1L,
                                  ncols = columns))
    }
    block <- smr_classify_block(t, p, lat, cell_whc, constants[1], constants[2], constants[3],
                                threads)
    if (block$unusable > 0) {
      if (unusable == 0) {
        cell <- block$first - 1
        first_unusable <- sprintf("column %d, row %d: %s", as.integer(cell %% columns) + 1L,
                                  as.integer(row + cell %/% columns), block$reason)
      }
      unusable <- unusable + block$unusable
    }
    terra::writeValues(out, block$codes, row, nrows)
  }
  out <- terra::writeStop(out)
  written <- TRUE
  levels(out) <- categories()
  # The colours only now: a GeoTIFF of several bands cannot hold them.
  for (i in seq_along(layer_names)[-2L]) terra::coltab(out, layer = i) <- codes$colours
  if (unusable > 0) {
    warn("smr_unusable_warning",
         sprintf("%s left missing for values the model cannot use (first at %s)",
                 counted(unusable, "cell"), first_unusable))
  }
  if (unplaced > 0) {
    warn("smr_unplaced_warning",
         sprintf("%s left missing: their centres have no latitude in WGS 84",
                 counted(unplaced, "cell")))
  }
  out
}

# A raster of each cell's WHC on the climate grid: as it is when it is on
# that grid, else resampled onto it by the average of its cells (projected
# when its coordinate system differs), which is said once.
whc_on_grid <- function(whc, grid) {
  if (terra::nlyr(whc) != 1L) {
    fail("smr_argument_error",
         sprintf("whc: a SpatRaster of one layer expected, got %d layers", terra::nlyr(whc)))
  }
  same <- function(...) {
    isTRUE(tryCatch(terra::compareGeom(whc, grid, stopOnError = FALSE, ...),
                    error = function(e) FALSE))
  }
  if (same()) return(whc)
  same_crs <- same(ext = FALSE, rowcol = FALSE)
  resampled <- tryCatch(
    if (same_crs) {
      terra::resample(whc, grid, method = "average")
    } else {
      terra::project(whc, grid, method = "average")
    },
    error = function(e) {
      fail("smr_argument_error",
           sprintf("whc: cannot be resampled onto temperature's grid: %s", conditionMessage(e)))
    })
  inform("smr_resampled_message",
         sprintf("whc: resampled onto temperature's grid (the average of its cells%s)",
                 if (same_crs) "" else ", projected"))
  resampled
}

counted <- function(n, thing) sprintf("%.0f %s%s", n, thing, if (n == 1) "" else "s")

# The threads a run uses, for the size of its blocks.
thread_total <- function(threads) if (threads == 0L) smr_available_cores() else threads

# The latitudes of the cell centres of `nrows` rows from `row`, in WGS 84
# through terra's own transformation (as smr-grid's through PROJ); NA where a
# centre has none.
latitude_source <- function(raster) {
  crs <- terra::crs(raster, describe = TRUE)
  wgs84 <- identical(crs$authority, "EPSG") && identical(crs$code, "4326")
  columns <- terra::ncol(raster)
  function(row, nrows) {
    first <- terra::cellFromRowCol(raster, row, 1L)
    xy <- terra::xyFromCell(raster, seq(first, length.out = nrows * columns))
    if (!wgs84) {
      xy <- suppressWarnings(terra::project(xy, from = terra::crs(raster), to = "EPSG:4326"))
    }
    lat <- xy[, 2L]
    lat[!is.finite(lat) | abs(lat) > 90] <- NA_real_
    lat
  }
}
