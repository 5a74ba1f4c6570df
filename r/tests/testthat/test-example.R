# docs/r_example.R, the worked example of docs/r.md, still runs and maps what
# the page says.

test_that("the worked example classifies its grid and draws the map", {
  script <- file.path(Sys.getenv("SMR_SOURCE_DIR"), "docs", "r_example.R")
  if (!file.exists(script)) stop("SMR_SOURCE_DIR does not hold docs/r_example.R: ", script)
  example <- new.env()
  sys.source(script, envir = example)
  output <- tempfile(fileext = ".png")
  on.exit(unlink(output))
  station <- example$map_regimes(output)[["station_moisture_regime"]]
  expect_identical(terra::levels(station)[[1]][[2]], moisture_names)
  expect_gte(nrow(terra::freq(station)), 5)  # the map shows most regimes
  expect_true(anyNA(terra::values(station)))  # the sea
  png_signature <- as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a))
  expect_identical(readBin(output, "raw", 8L), png_signature)
})
