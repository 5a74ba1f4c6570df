\name{classify}
\alias{classify}
\title{Regime rasters from monthly climate rasters}
\description{
Simulates every cell of a monthly climate raster as a station whose years
are the raster's years and gives \code{smr-grid}'s class layers as a
categorical \pkg{terra} raster on the same grid.
}
\usage{
classify(temperature, precipitation, whc = 200, fc = 2.5, fcd = 0.66,
         latitude = NULL, threads = NULL, filename = "", overwrite = FALSE)
}
\arguments{
  \item{temperature}{a \code{SpatRaster} of monthly mean air temperatures,
  degrees C: 12 layers (normals) or 12 for each year, January first.}
  \item{precipitation}{a \code{SpatRaster} of monthly precipitation totals,
  mm, on the same grid with as many layers.}
  \item{whc, fc, fcd}{the model's constants, as in \code{\link{simulate}}.}
  \item{latitude}{\code{NULL}: each cell's latitude is its centre's in WGS
  84, through \pkg{terra}'s transformation of the raster's coordinate system
  (any coordinate system, projected ones too); a number: the latitude of
  every cell, degrees north (needed for a raster without a coordinate
  system).}
  \item{threads}{the number of threads; \code{NULL}, one per core. The
  cells run in blocks of rows outside R's interpreter, and R's interrupt is
  checked between two blocks, once every thread of the block has ended: an
  interrupt (Ctrl-C) stops a long run and leaves no thread running.}
  \item{filename}{where to write the result (as \code{terra::writeStart}
  takes it); \code{""} keeps it in memory, or in a temporary file when it is
  too large for memory.}
  \item{overwrite}{whether \code{filename} may be replaced.}
}
\value{
A \code{SpatRaster} of \code{2 + Y} categorical layers: the station
moisture regime (\code{station_moisture_regime}), the station temperature
regime (\code{station_temperature_regime}: the most frequent yearly one,
ties going to the earliest), then each year's moisture regime
(\code{moisture_regime 1}, ...). The values are the codes of
\code{smr-grid} (moisture 1 ARIDIC to 5 PERUDIC, 6 UNDEFINED; temperature
1 PERGELIC to 6 HYPERTHERMIC, 7 to 10 ISO FRIGID to ISO HYPERTHERMIC);
\code{levels()} names them and \code{coltab()} gives the moisture layers
\code{smr-grid}'s colours. A GeoTIFF holds a colour table in a one-band file
only: \code{writeRaster(r[[1]], "moisture.tif")} keeps it, a file of every
layer keeps the levels.
}
\details{
The rasters are read and written in blocks of whole rows, so a raster larger
than memory works. A cell with a missing value (\code{NA}) in any month is
missing in every layer. A value the model cannot use (a temperature outside
-99.9 to 99.9 degrees C, negative precipitation) leaves its cell missing too,
with one warning of class \code{smr_unusable_warning} that counts such cells
and names the first, as \code{smr-grid} does. The latitude enters the model
cut to the whole minute towards the equator, as \code{smr-batch}'s CSV
latitude does, so a cell gets the regimes \code{smr-batch} gives the same
climate as a station.
}
\seealso{
\code{\link{simulate}} for station tables.
}
\examples{
t <- terra::rast(nrows = 2, ncols = 2, nlyrs = 12, xmin = 0, xmax = 2,
                 ymin = 40, ymax = 42, crs = "EPSG:4326")
p <- t
terra::values(t) <- rep(c(-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3), each = 4)
terra::values(p) <- rep(c(40, 35, 45, 50, 45, 30, 20, 25, 35, 45, 50, 45), each = 4)
regimes <- classify(t, p, threads = 1)
regimes
}
