# The worked example of docs/r.md: ten years of a synthetic monthly grid as
# two terra rasters (°C and mm, the sea missing), its regimes from
# smr::classify, and a map of the station moisture regime with its legend.
# Remakes docs/r-example.png:
#
#   R_LIBS=LIBRARY Rscript docs/r_example.R [OUTPUT.png]

# Ten years of monthly temperature and precipitation on a 2-degree grid.
synthetic_climate <- function(years = 10L, seed = 1L) {
  set.seed(seed)
  grid <- terra::rast(nrows = 68L, ncols = 180L, xmin = -180, xmax = 180, ymin = -60,
                      ymax = 76, crs = "EPSG:4326")
  xy <- terra::xyFromCell(grid, seq_len(terra::ncell(grid)))
  lon <- xy[, 1]
  lat <- xy[, 2]
  season <- -cos(2 * pi * (0:11 + 0.5) / 12)  # coldest in January in the north
  # Warm at the equator, more seasonal towards the poles and inland.
  inland <- 0.5 + 0.5 * sin(lon * pi / 90 + 0.7)^2
  mean <- 27 - 0.42 * abs(lat) - 0.0015 * lat^2
  amplitude <- lat / 3.2 * inland
  # Rain: a wet belt at the equator, dry subtropics, wet middle latitudes,
  # drier inland.
  belts <- 180 * exp(-(lat / 12)^2) + 70 * exp(-((abs(lat) - 50) / 14)^2) + 8
  wet <- belts * (1.3 - 0.8 * inland) * (1 + 0.6 * cos(lon * pi / 60))
  # Land: a few smooth continents; the sea is missing.
  land <- sin(lon * pi / 90) * cos(lat * pi / 60) + 0.5 * cos((lon - 40) * pi / 60) > 0.05
  layers <- 12L * years
  cells <- terra::ncell(grid)
  t <- matrix(NA_real_, cells, layers)
  p <- matrix(NA_real_, cells, layers)
  for (layer in seq_len(layers)) {
    month <- (layer - 1L) %% 12L + 1L
    t[, layer] <- mean + amplitude * season[month] + stats::rnorm(cells, 0, 1)
    p[, layer] <- wet * stats::rgamma(cells, shape = 2, scale = 0.5)
  }
  t[!land, ] <- NA
  p[!land, ] <- NA
  temperature <- terra::rast(grid, nlyrs = layers)
  precipitation <- temperature
  terra::values(temperature) <- t
  terra::values(precipitation) <- p
  list(temperature = temperature, precipitation = precipitation)
}

# The regimes of the synthetic grid, and their map in `output`.
map_regimes <- function(output) {
  climate <- synthetic_climate()
  regimes <- smr::classify(climate$temperature, climate$precipitation)
  grDevices::png(output, width = 900, height = 420, type = "cairo")
  on.exit(grDevices::dev.off())
  # A categorical layer draws in its colour table, with a legend of its levels.
  terra::plot(regimes[["station_moisture_regime"]], main = "Station moisture regime",
              mar = c(2, 2, 2, 7))
  regimes
}

if (sys.nframe() == 0L) {
  arguments <- commandArgs(trailingOnly = TRUE)
  output <- if (length(arguments)) arguments[1] else "docs/r-example.png"
  regimes <- map_regimes(output)
  print(terra::freq(regimes[["station_moisture_regime"]]))
}
