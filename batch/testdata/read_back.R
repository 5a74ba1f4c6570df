# Loads the tables of one smr-batch run the way batch/README.md shows (its
# ```r block under "Loading the tables", which docs/r.md repeats) and checks
# the documented types.
# Usage: Rscript read_back.R SMR_BATCH SOURCE_DIR
arguments <- commandArgs(trailingOnly = TRUE)
program <- arguments[1]
source_dir <- arguments[2]
readme <- paste(readLines(file.path(source_dir, "batch", "README.md"), encoding = "UTF-8"),
                collapse = "\n")
block <- regmatches(readme, regexec("### Loading the tables.*?```r\n(.*?)```", readme))[[1]][2]
if (is.na(block)) stop("batch/README.md has no r block under 'Loading the tables'")
# docs/r.md shows the same block to the R package's users.
page <- paste(readLines(file.path(source_dir, "docs", "r.md"), encoding = "UTF-8"),
              collapse = "\n")
twin <- regmatches(page, regexec("## smr-batch's tables in base R.*?```r\n(.*?)```", page))[[1]][2]
if (!identical(twin, block)) {
  stop("docs/r.md's r block under \"smr-batch's tables in base R\" is not batch/README.md's")
}
csv <- readLines(file.path(source_dir, "batch", "testdata", "two_stations.csv"))
csv <- sub("^BETA,", "NA,", sub("PLF1", "07250", csv))

folder <- tempfile("read_back")
dir.create(folder)
setwd(folder)
writeLines(csv, "in.csv")
status <- system2(program, c("--quiet", "--years", "years.csv", "--stations", "stations.csv",
                             "--calendars", "calendars.csv", "in.csv"))
if (status != 0) stop("smr-batch exited ", status)
eval(parse(text = block))

failures <- character()
check <- function(what, actual, expected) {
  if (!identical(actual, expected)) {
    failures <<- c(failures, sprintf("%s: %s, expected %s", what, deparse(actual),
                                     deparse(expected)))
  }
}
for (name in c("years", "stations", "calendars")) {
  table <- get(name)
  check(paste0(name, "$station"), unique(table$station), c("ALPHA", "NA"))
  check(paste0(name, "$code"), unique(table$code), c("07250", "BT2"))
  check(paste0(name, "$moisture_regime levels"), levels(table$moisture_regime),
        c("ARIDIC", "XERIC", "USTIC", "UDIC", "PERUDIC", "UNDEFINED"))
  check(paste0(name, "$moisture_regime missing"), anyNA(table$moisture_regime), FALSE)
}
for (name in c("years", "stations")) {
  table <- get(name)
  check(paste0(name, "$temperature_regime missing"), anyNA(table$temperature_regime), FALSE)
  check(paste0(name, "$temperature_regime_iso"), class(table$temperature_regime_iso), "logical")
  check(paste0(name, "$longitude"), class(table$longitude), "numeric")
}
conditions <- sprintf("condition_%02d", 1:14)
check("years conditions", unname(sapply(years[conditions], class)), rep("logical", 14))
# Each flag is the text's true or false; sum() counts the years that meet it.
raw <- read.csv("years.csv", colClasses = "character", na.strings = character())
for (column in c(conditions, "all_months_wet", "temperature_regime_iso")) {
  check(paste0("years$", column), years[[column]], raw[[column]] == "true")
  check(paste0("sum(years$", column, ")"), sum(years[[column]]), sum(raw[[column]] == "true"))
}
check("years$all_months_wet", class(years$all_months_wet), "logical")
check("years$year", class(years$year), "integer")
frequent <- sprintf("frequent_%02d", 1:14)
check("stations frequent", unname(sapply(stations[frequent], class)), rep("logical", 14))
# The one-year station's frequencies and flags are missing, the other's not.
one_year <- stations$years == 1
check("one-year frequent missing", all(is.na(stations[one_year, frequent])), TRUE)
check("longer frequent present", anyNA(stations[!one_year, frequent]), FALSE)
check("calendars$day_360", class(calendars$day_360), "integer")
if (length(failures) > 0) {
  writeLines(failures, stderr())
  quit(status = 1)
}
cat("read back:", nrow(years), "years,", nrow(stations), "stations,", nrow(calendars),
    "calendars\n")
