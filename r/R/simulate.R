# The columns of smr-batch's CSV input.
months <- sprintf("%02d", 1:12)
required_columns <- c("station", "year", "latitude", paste0("t", months), paste0("p", months))
optional_columns <- c("code", "longitude", "units", "whc")
table_names <- c("years", "stations", "calendars")

simulate <- function(climate, whc = 200, fc = 2.5, fcd = 0.66, threads = NULL, group_by = NULL,
                     tables = c("years", "stations"), strict = FALSE) {
  if (!is.data.frame(climate)) {
    fail("smr_argument_error", sprintf("climate: a data frame expected, got %s",
                                       class(climate)[1L]))
  }
  if (!is.null(group_by) && !identical(group_by, "station")) {
    fail("smr_argument_error", sprintf("group_by: NULL or \"station\" expected, got %s",
                                       shown(group_by)))
  }
  if (!is.character(tables) || length(tables) == 0L || !all(tables %in% table_names)) {
    fail("smr_argument_error",
         sprintf("tables: some of \"years\", \"stations\", \"calendars\" expected, got %s",
                 shown(tables)))
  }
  if (!isTRUE(strict) && !isFALSE(strict)) {
    fail("smr_argument_error", sprintf("strict: TRUE or FALSE expected, got %s", shown(strict)))
  }
  sweep <- whc_sweep(whc, fc, fcd)
  constants <- check_constants(if (length(sweep)) sweep[1L] else whc, fc, fcd)
  threads <- thread_count(threads)
  columns <- climate_columns(climate)
  if (length(sweep) && !is.null(columns$whc)) {
    warn("smr_input_warning",
         "the frame's whc column is not used: a sweep gives every station each WHC")
  }
  wanted <- table_names %in% tables
  out <- smr_simulate_table(columns, !is.null(group_by), constants[1], sweep, constants[2],
                            constants[3], threads, wanted, strict)
  if (length(out$problem)) fail("smr_bad_record_error", out$problem)
  for (message in out$warnings) warn("smr_row_order_warning", message)
  # A station whose rows disagree on their WHC is skipped as a bad record.
  for (message in out$refusals) {
    if (strict) fail("smr_bad_record_error", message)
    warn("smr_bad_record_warning", message)
  }
  out[table_names[wanted]]
}

# The WHCs of a sweep, each checked by the model's rule: none for one WHC.
whc_sweep <- function(whc, fc, fcd) {
  if (!is.numeric(whc) || length(whc) == 0L) {
    fail("smr_argument_error",
         sprintf("whc: a number or a vector of numbers expected, got %s", shown(whc)))
  }
  if (length(whc) == 1L) return(double(0))
  for (i in seq_along(whc)) {
    problem <- smr_check_constants(as.double(whc[i]), one_number(fc, "fc"), one_number(fcd, "fcd"))
    if (length(problem) && startsWith(problem, "whc: ")) {
      problem <- sprintf("whc: value %d of the sweep, %s: %s", i, format(whc[i]),
                         substring(problem, 6L))
    }
    if (length(problem)) fail("smr_argument_error", problem)
  }
  as.double(whc)
}

# The frame's columns as the C++ side takes them: found by name as
# smr-batch's CSV header matches them (no case, no blanks around), text as
# character, numbers as double.
climate_columns <- function(climate) {
  keys <- tolower(trimws(names(climate)))
  columns <- list()
  for (name in c(required_columns, optional_columns)) {
    at <- which(keys == name)
    if (length(at) > 1L) {
      fail("smr_argument_error", sprintf("climate: column '%s' given twice", name))
    }
    if (length(at) == 1L) columns[[name]] <- climate[[at]]
  }
  missing <- setdiff(required_columns, names(columns))
  if (length(missing)) {
    fail("smr_argument_error",
         paste0("climate: missing columns ", paste(missing, collapse = ", ")))
  }
  for (name in names(columns)) {
    columns[[name]] <- if (name %in% c("station", "code", "units")) {
      text_column(columns[[name]], name)
    } else {
      number_column(columns[[name]], name)
    }
  }
  columns
}

text_column <- function(values, name) {
  if (is.factor(values) || is.numeric(values) || is.logical(values)) values <- as.character(values)
  if (!is.character(values)) {
    fail("smr_argument_error", sprintf("%s: text expected, got %s", name, class(values)[1L]))
  }
  values
}

number_column <- function(values, name) {
  # A column of empty cells reads back as logical NA.
  if (is.logical(values) && all(is.na(values))) values <- as.double(values)
  if (!is.numeric(values) || is.factor(values)) {
    fail("smr_argument_error", sprintf("%s: numbers expected, got %s", name, class(values)[1L]))
  }
  as.double(values)
}
