# classify() gives smr-grid's class layers for the same rasters: the same
# codes in the same layers, the same names and categories, the same
# warning.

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

# The rasters as GeoTIFFs, smr-grid's classes of them and its warnings.
grid_classes <- function(rasters, options = character(0)) {
  dir <- tempfile("grid")
  dir.create(dir)
  files <- file.path(dir, c("t.tif", "p.tif", "classes.tif"))
  terra::writeRaster(rasters$t, files[1], datatype = "FLT4S")
  terra::writeRaster(rasters$p, files[2], datatype = "FLT4S")
  errors <- run_program(smr_grid(), c("-t", files[1], "-p", files[2], "-o", files[3],
                                      "--quiet", options))
  list(classes = terra::rast(files[3]), errors = sub("^smr-grid: ", "", errors),
       t = terra::rast(files[1]), p = terra::rast(files[2]))
}

codes_of <- function(raster) {
  values <- terra::values(raster, mat = TRUE)
  storage.mode(values) <- "integer"  # NaN and NA alike
  unname(values)
}

expect_same_classes <- function(ours, theirs, label) {
  expect_identical(terra::nlyr(ours), terra::nlyr(theirs), label = label)
  expect_identical(names(ours), names(theirs), label = label)
  expect_identical(codes_of(ours), codes_of(theirs), label = label)
  expect_true(all(terra::is.factor(ours)), label = label)
  expect_identical(terra::levels(ours), terra::levels(theirs), label = label)
}

geographic <- function(rows = 4L, columns = 5L, degrees = 1) {
  terra::rast(nrows = rows, ncols = columns, xmin = 0, xmax = columns * degrees, ymin = 38,
              ymax = 38 + rows * degrees, crs = "EPSG:4326")
}

test_that("the class layers equal smr-grid's", {
  cases <- list(
    list(label = "two years, geographic", grid = geographic(), years = 2L),
    list(label = "normals, projected (LAEA Europe)", years = 1L,
         grid = terra::rast(nrows = 3L, ncols = 4L, xmin = 4.0e6, xmax = 4.4e6, ymin = 2.9e6,
                            ymax = 3.2e6, crs = "EPSG:3035")),
    list(label = "normals, UTM south", years = 1L,
         grid = terra::rast(nrows = 3L, ncols = 3L, xmin = 3.0e5, xmax = 6.0e5, ymin = 5.5e6,
                            ymax = 5.8e6, crs = "EPSG:32719")),
    list(label = "many blocks of rows on one thread", grid = geographic(200L, 300L, 0.1),
         years = 1L, threads = 1L))
  for (case in cases) {
    rasters <- climate_rasters(case$grid, case$years)
    theirs <- grid_classes(rasters)
    ours <- classify(theirs$t, theirs$p, threads = case$threads)
    expect_same_classes(ours, theirs$classes, case$label)
    expect_gt(length(unique(codes_of(ours)[, 1])), 1)
  }
})

test_that("missing months leave the cell missing; unusable values warn as smr-grid does", {
  rasters <- climate_rasters(geographic(), 2L, function(v) {
    v$t[1, 3] <- NA     # the sea
    v$p[4, 20] <- NaN
    v$t[2, 17] <- 120   # kelvin taken for degrees C
    v$p[7, 5] <- -3
    v
  })
  theirs <- grid_classes(rasters)
  told <- character(0)
  ours <- withCallingHandlers(classify(theirs$t, theirs$p),
                              smr_unusable_warning = function(w) {
                                told <<- c(told, conditionMessage(w))
                                invokeRestart("muffleWarning")
                              })
  expect_identical(told, theirs$errors)
  expect_identical(told,
                   paste("2 cells left missing for values the model cannot use (first at column",
                         "2, row 1: temperature of May (120 degrees C) is outside -99.9 to 99.9)"))
  expect_same_classes(ours, theirs$classes, "missing and unusable cells")
  codes <- codes_of(ours)
  expect_true(all(is.na(codes[c(1, 2, 4, 7), ])))
  expect_false(anyNA(codes[-c(1, 2, 4, 7), ]))
})

test_that("unusable cells in later blocks give one warning naming the first of them", {
  # One thread: blocks of 54 rows of 300 cells, the first of them clean.
  cell <- function(row, column) (row - 1L) * 300L + column
  rasters <- climate_rasters(geographic(200L, 300L, 0.1), 1L, function(v) {
    v$t[cell(60L, 9L), 4] <- NA
    v$p[cell(121L, 250L), 8] <- -1
    v$t[cell(121L, 251L), 2] <- -150
    v$t[cell(190L, 3L), 12] <- 100
    v
  })
  theirs <- grid_classes(rasters)
  told <- character(0)
  ours <- withCallingHandlers(classify(theirs$t, theirs$p, threads = 1),
                              smr_unusable_warning = function(w) {
                                told <<- c(told, conditionMessage(w))
                                invokeRestart("muffleWarning")
                              })
  expect_identical(told, theirs$errors)
  expect_match(told, "^3 cells left missing .*\\(first at column 250, row 121: precipitation")
  expect_same_classes(ours, theirs$classes, "unusable cells in later blocks")
  expect_identical(sum(is.na(codes_of(ours)[, 1])), 4L)
})

test_that("a raster without a coordinate system takes the latitude given", {
  grid <- terra::rast(nrows = 2L, ncols = 3L, xmin = 0, xmax = 3, ymin = 0, ymax = 2, crs = "")
  rasters <- climate_rasters(grid, 1L)
  theirs <- grid_classes(rasters, c("--latitude", "-33.5"))
  expect_same_classes(classify(theirs$t, theirs$p, latitude = -33.5), theirs$classes,
                      "latitude given")
  # (terra reads a GeoTIFF without one as longitudes and latitudes.)
  expect_error(classify(rasters$t, rasters$p), "has no coordinate system")
  expect_error(classify(rasters$t, rasters$p, latitude = 95), "latitude: 95 is outside")
})

test_that("levels and colours are the model's and survive a GeoTIFF", {
  rasters <- climate_rasters(geographic(), 2L)
  ours <- classify(rasters$t, rasters$p)
  expect_identical(names(ours), c("station_moisture_regime", "station_temperature_regime",
                                  "moisture_regime 1", "moisture_regime 2"))
  levels <- terra::levels(ours)
  expect_identical(levels[[1]]$value, 1:6)
  expect_identical(levels[[1]][[2]], moisture_names)
  expect_identical(levels[[2]][[2]],
                   c(temperature_names, paste("ISO", temperature_names[3:6])))
  expect_identical(levels[[4]][[2]], moisture_names)
  palette <- data.frame(value = 0:6,
                        red = c(255L, 242L, 214L, 156L, 74L, 8L, 158L),
                        green = c(255L, 212L, 160L, 196L, 154L, 48L, 158L),
                        blue = c(255L, 140L, 92L, 126L, 140L, 107L, 158L),
                        alpha = c(0L, rep(255L, 6)))
  colours <- terra::coltab(ours)
  for (layer in c(1L, 3L, 4L)) {
    expect_identical(colours[[layer]], palette, label = paste("colours of layer", layer))
  }
  expect_null(colours[[2]])

  every <- tempfile(fileext = ".tif")
  suppressWarnings(terra::writeRaster(ours, every))  # no colour table in a multi-band GeoTIFF
  back <- terra::rast(every)
  expect_identical(terra::levels(back), levels)
  expect_identical(names(back), names(ours))
  expect_identical(codes_of(back), codes_of(ours))
  one <- tempfile(fileext = ".tif")
  terra::writeRaster(ours[[1]], one)
  back <- terra::rast(one)
  expect_identical(terra::levels(back)[[1]], levels[[1]])
  kept <- terra::coltab(back)[[1]]
  expect_identical(kept[kept$value %in% 1:6, c("value", "red", "green", "blue")],
                   palette[2:7, c("value", "red", "green", "blue")], ignore_attr = TRUE)
})

test_that("a file name writes the classes there", {
  rasters <- climate_rasters(geographic(), 1L)
  path <- tempfile(fileext = ".tif")
  ours <- classify(rasters$t, rasters$p, filename = path)
  expect_identical(terra::sources(ours), normalizePath(path))
  back <- terra::rast(path)
  expect_identical(codes_of(back), codes_of(ours))
  expect_identical(terra::levels(back), terra::levels(ours))
  expect_error(classify(rasters$t, rasters$p, filename = path), "exists")
})

test_that("the rasters and arguments are checked", {
  rasters <- climate_rasters(geographic(), 1L)
  expect_error(classify(rasters$t[[1:11]], rasters$p[[1:11]]),
               "temperature: 12 monthly layers or 12 for each year expected, got 11")
  expect_error(classify(rasters$t, c(rasters$p, rasters$p)),
               "precipitation: 24 layers where temperature has 12")
  moved <- terra::shift(rasters$p, dx = 1)
  expect_error(classify(rasters$t, moved), "precipitation: not on temperature's grid")
  expect_error(classify(as.matrix(1), rasters$p), "temperature: a terra SpatRaster expected")
  expect_error(classify(rasters$t, rasters$p, whc = 0),
               "whc: the water holding capacity must be above 0 mm", fixed = TRUE)
  expect_identical(codes_of(classify(rasters$t, rasters$p, threads = 3)),
                   codes_of(classify(rasters$t, rasters$p, threads = 1)))
})
