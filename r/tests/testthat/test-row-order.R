# Rows out of smr-batch's order: its warnings, rows named by their number
# from 1, and group_by = "station" as its --group-by station.

# smr-batch's warning about the CSV at `path` as the package words it: a
# data row's number is its line's less the header's.
as_row_warning <- function(message, path) {
  row <- function(line) as.character(as.integer(line) - 1L)
  prefix <- paste0("^", gsub("([.\\\\/+*?()^$])", "\\\\\\1", path), ":([0-9]+): warning: ")
  line <- sub(paste0(prefix, ".*"), "\\1", message)
  message <- sub(prefix, paste0("climate row ", row(line), ": "), message)
  for (earlier in regmatches(message, gregexpr("(from )?line [0-9]+", message))[[1]]) {
    number <- sub(".*line ", "", earlier)
    message <- sub(earlier, sub("line [0-9]+", paste("row", row(number)), earlier), message,
                   fixed = TRUE)
  }
  sub("or use --group-by station$", "or use group_by = \"station\"", message)
}

# The example's stations with their rows by year, then station.
sorted_by_year <- function() {
  climate <- suppressWarnings(read_climate(example_file()))
  climate$year <- climate$year %% 3L  # years that interleave the stations
  climate <- climate[order(climate$year, climate$station), ]
  rownames(climate) <- NULL
  list(climate = climate, path = csv_of(climate))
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

collect_warnings <- function(expression) {
  told <- character(0)
  value <- withCallingHandlers(expression, smr_row_order_warning = function(w) {
    told <<- c(told, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  list(value = value, warnings = told)
}

test_that("rows apart give smr-batch's warnings, rows by number", {
  input <- sorted_by_year()
  expected <- batch_tables(input$path)
  run <- collect_warnings(simulate(input$climate, tables = c("years", "stations", "calendars")))
  expect_gt(length(expected$errors), 1)
  expect_identical(run$warnings, vapply(expected$errors, as_row_warning, "", input$path,
                                        USE.NAMES = FALSE))
  expect_match(run$warnings, "^climate row [0-9]+: station '.*'( \\(code [^)]*\\))? comes back after",
               all = FALSE)
  for (table in c("years", "stations", "calendars")) {
    expect_same_table(run$value[[table]], expected[[table]], table)
  }
})

test_that("group_by = \"station\" gathers the stations as --group-by station does", {
  input <- sorted_by_year()
  expected <- batch_tables(input$path, c("--group-by", "station"))
  run <- collect_warnings(simulate(input$climate, group_by = "station",
                                   tables = c("years", "stations", "calendars")))
  expect_identical(run$warnings, vapply(expected$errors, as_row_warning, "", input$path,
                                        USE.NAMES = FALSE))
  expect_match(run$warnings, "year [0-9]+ repeated")
  for (table in c("years", "stations", "calendars")) {
    expect_same_table(run$value[[table]], expected[[table]], table)
  }
  expect_identical(nrow(run$value$stations), 5L)
  expect_error(simulate(input$climate, group_by = "code"), "group_by: NULL or \"station\"")
})

test_that("a data.table or a tibble of the rows gives the data frame's tables and warnings", {
  input <- sorted_by_year()
  frames <- list(data.table = data.table::as.data.table(input$climate),
                 tibble = tibble::as_tibble(input$climate))
  for (group_by in list(NULL, "station")) {
    expected <- collect_warnings(simulate(input$climate, group_by = group_by,
                                          tables = c("years", "stations", "calendars")))
    expect_gt(length(expected$warnings), 0)
    for (kind in names(frames)) {
      run <- collect_warnings(simulate(frames[[kind]], group_by = group_by,
                                       tables = c("years", "stations", "calendars")))
      grouping <- if (is.null(group_by)) "rows as given" else "group_by = \"station\""
      expect_identical(run, expected, label = paste(kind, grouping))
    }
  }
})

test_that("generated stations in shuffled rows give smr-batch's tables for other constants", {
  climate <- generated_stations()
  climate <- climate[sample(nrow(climate)), ]
  rownames(climate) <- NULL
  path <- csv_of(climate)
  constants <- c("--whc", "150", "--fc", "2", "--fcd", "0.75")
  for (group_by in list(NULL, "station")) {
    grouping <- if (is.null(group_by)) character(0) else c("--group-by", "station")
    expected <- batch_tables(path, c(constants, grouping))
    run <- collect_warnings(simulate(climate, whc = 150, fc = 2, fcd = 0.75, group_by = group_by,
                                     tables = c("years", "stations", "calendars")))
    label <- if (is.null(group_by)) "rows as given" else "group_by = \"station\""
    expect_identical(run$warnings, vapply(expected$errors, as_row_warning, "", path,
                                          USE.NAMES = FALSE), label = paste(label, "warnings"))
    for (table in c("years", "stations", "calendars")) {
      expect_same_table(run$value[[table]], expected[[table]], paste(label, table))
    }
  }
  grouped <- simulate(climate, group_by = "station")$stations
  expect_identical(nrow(grouped), 60L)
  expect_gt(length(unique(grouped$moisture_regime)), 3)
  expect_true(any(is.na(grouped$longitude)))
})
