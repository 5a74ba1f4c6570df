# simulate() gives smr-batch's tables: every column in its place, of the
# type the package promises, with smr-batch's values.

months <- sprintf("%02d", 1:12)
climate_columns <- c("station", "code", "year", "latitude", "longitude", "units",
                     paste0("t", months), paste0("p", months))

# Stations that show the rules of the columns: a one-year station, a
# missing longitude, an id with blanks around it, English units, a name
# with the separator and one that is not ASCII, a station named NA, the
# southern hemisphere, and latitudes just under a whole minute and degree.
edge_rows <- c(
  "PLAINFIELD,PLF1,1971,40.5,-88.25,metric,-5.2,-2.8,2.9,10.1,16.0,21.4,23.6,22.5,18.3,11.7,4.3,-2.4,41,45,72,88,104,99,98,91,82,70,67,55",
  "PLAINFIELD,PLF1,1972,40.5,-88.25,,-4.2,-2.2,1.8,3.8,9.8,14.8,18.8,17.8,12.8,7.8,1.8,-2.2,44,27,49,42,49,22,24,17,39,37,54,37",
  "PLAINFIELD,PLF1,1973,40.5,-88.25,metric,-5.6,-3.6,0.4,2.4,8.4,13.4,17.4,16.4,11.4,6.4,0.4,-3.6,38,38,42,53,41,33,18,30,30,50,45,48",
  "\"SOUTH, UPLAND\", SU03 ,85,-41.0,,metric,20,18,12,6,2,0,-1,1,4,9,14,19,60,55,65,70,90,85,80,75,60,65,55,60",
  "\"SOUTH, UPLAND\", SU03 ,86,-41.0,,metric,21,19,13,7,3,1,0,2,5,10,15,20,50,45,55,60,80,75,70,65,50,55,45,50",
  "Évora,EV1,2001,38.5667,-7.9,english,50,52,57,60,65,72,77,77,72,64,56,51,3.2,2.9,2.1,2.4,1.8,0.6,0.2,0.3,1.0,2.6,3.5,3.9",
  "NA,,1990,25.995,0,metric,12,15,19,24,29,33,35,34,31,25,18,13,12,10,8,3,1,0,4,6,2,5,8,14",
  "GRID CELL,,1,49.99999999999999,179.99999999999997,metric,-8,-6,-1,6,12,16,18,17,12,6,0,-5,30,28,35,40,55,70,80,75,55,45,40,35",
  "GRID CELL,,2,49.99999999999999,179.99999999999997,metric,-9,-7,-2,5,11,15,17,16,11,5,-1,-6,20,18,25,30,45,60,70,65,45,35,30,25")

edge_file <- function() {
  path <- tempfile(fileext = ".csv")
  writeLines(enc2utf8(c(paste(climate_columns, collapse = ","), edge_rows)), path,
             useBytes = TRUE)
  path
}

# The frame as an R user reads it with base R.
read_with_base_r <- function(path) {
  utils::read.csv(path, na.strings = "", encoding = "UTF-8",
                  colClasses = c(station = "character", code = "character",
                                 units = "character"))
}

all_tables <- c("years", "stations", "calendars")

test_that("the tables equal smr-batch's, column by column, types included", {
  cases <- list(
    list(label = "classic records through read_climate", path = example_file(),
         read = function(path) suppressWarnings(read_climate(path))),
    list(label = "CSV through read_climate", path = edge_file(), read = read_climate),
    list(label = "CSV through read.csv", path = edge_file(), read = read_with_base_r),
    list(label = "CSV as a tibble", path = edge_file(),
         read = function(path) tibble::as_tibble(read_with_base_r(path))),
    list(label = "CSV through data.table's fread", path = edge_file(),
         read = function(path) data.table::fread(path, na.strings = "", encoding = "UTF-8")))
  for (case in cases) {
    expected <- batch_tables(case$path)
    tables <- simulate(case$read(case$path), tables = all_tables)
    expect_identical(names(tables), all_tables, label = case$label)
    for (table in all_tables) {
      expect_s3_class(tables[[table]], "data.frame", exact = TRUE)
      expect_same_table(tables[[table]], expected[[table]], paste(case$label, table))
    }
  }
})

test_that("the rules of the columns show in the edge cases", {
  stations <- simulate(read_with_base_r(edge_file()))$stations
  one_year <- stations$years == 1L
  expect_true(any(one_year) && any(!one_year))
  expect_true(all(is.na(stations$frequency_01[one_year])))
  expect_true(all(is.na(stations$frequent_14[one_year])))
  expect_false(anyNA(stations$frequent_14[!one_year]))
  expect_identical(stations$code[stations$station == "SOUTH, UPLAND"], "SU03")
  expect_identical(stations$code[stations$station == "NA"], "")
  expect_true(is.na(stations$longitude[stations$station == "SOUTH, UPLAND"]))
  expect_identical(levels(stations$moisture_regime), moisture_names)
  expect_identical(levels(stations$temperature_regime), temperature_names)
  expect_identical(moisture_regimes(), moisture_names)
  expect_identical(temperature_regimes(), temperature_names)
})

test_that("the tables are the same for any thread count, and only those asked for come", {
  climate <- read_with_base_r(edge_file())
  climate <- climate[rep(seq_len(nrow(climate)), 50), ]
  climate$station <- paste(climate$station, rep(1:50, each = length(edge_rows)))
  one <- simulate(climate, threads = 1, tables = all_tables)
  for (threads in list(2, 7L, NULL)) {
    expect_identical(simulate(climate, threads = threads, tables = all_tables), one)
  }
  expect_identical(names(simulate(climate)), c("years", "stations"))
  expect_identical(simulate(climate, tables = "calendars"), one["calendars"])
})

test_that("a row the model cannot use is an error naming the row and the column", {
  climate <- read_with_base_r(edge_file())
  cases <- list(
    list(change = function(x) { x$p05[3] <- -99.9; x },
         message = "climate row 3: precipitation of May is negative (-99.9), a missing value?"),
    list(change = function(x) { x$t07[2] <- NA; x }, message = "climate row 2: t07: missing value"),
    list(change = function(x) { x$latitude[4] <- 91; x },
         message = "climate row 4: latitude: 91 is outside -90 to 90 degrees"),
    list(change = function(x) { x$year[1] <- 1971.5; x },
         message = "climate row 1: year: 1971.5 is not a whole number"),
    list(change = function(x) { x$units[5] <- "imperial"; x },
         message = "climate row 5: units: 'imperial' is neither metric nor english"),
    list(change = function(x) { x$station[6] <- ""; x },
         message = "climate row 6: station: empty station name"))
  for (case in cases) {
    error <- expect_error(simulate(case$change(climate)), class = "smr_bad_record_error")
    expect_identical(conditionMessage(error), case$message)
  }
})

test_that("the frame's columns are found as smr-batch's header finds them", {
  climate <- read_with_base_r(edge_file())
  renamed <- climate
  names(renamed) <- paste0(" ", toupper(names(renamed)), " ")
  renamed$extra <- 1
  expect_identical(simulate(renamed), simulate(climate))
  expect_error(simulate(climate[, names(climate) != "p05"]), "climate: missing columns p05",
               fixed = TRUE)
  twice <- cbind(climate, YEAR = climate$year)
  expect_error(simulate(twice), "climate: column 'year' given twice", fixed = TRUE)
  expect_error(simulate(as.list(climate)), "climate: a data frame expected, got list",
               fixed = TRUE)
  text <- climate
  text$t01 <- as.character(text$t01)
  expect_error(simulate(text), "t01: numbers expected, got character", fixed = TRUE)
  expect_error(simulate(climate, tables = "year"), "tables: some of")
})
