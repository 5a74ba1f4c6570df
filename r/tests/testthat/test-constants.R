# The constants are checked by the model's one check, with its messages:
# those smr-batch gives for the same values.

batch_refusal <- function(option, value) {
  errors <- tempfile()
  on.exit(unlink(errors))
  status <- system2(smr_batch(), c(option, value, shQuote(example_file())), stdout = FALSE,
                    stderr = errors)
  expect_identical(status, 2L)
  sub(paste0("^smr-batch: ", option, ": "), "", readLines(errors)[1])
}

test_that("constants that break the model's rules are errors with its messages", {
  climate <- suppressWarnings(read_climate(example_file()))
  cases <- list(list("whc", 0), list("whc", -5), list("fc", 0), list("fc", -1),
                list("fcd", 0), list("fcd", 1.5))
  for (case in cases) {
    name <- case[[1]]
    value <- case[[2]]
    expected <- paste0(name, ": ", batch_refusal(paste0("--", name), format(value)))
    arguments <- list(climate)
    arguments[[name]] <- value
    error <- expect_error(do.call(simulate, arguments), class = "smr_argument_error")
    expect_identical(conditionMessage(error), expected, label = paste(name, value))
  }
  expect_error(simulate(climate, whc = NA_real_),
               "whc: the water holding capacity must be above 0 mm", fixed = TRUE)
  expect_error(simulate(climate, fcd = c(0.5, 0.6)), "fcd: one number expected", fixed = TRUE)
  expect_error(simulate(climate, fc = "2.5"), "fc: one number expected", fixed = TRUE)
  expect_error(simulate(climate, threads = 0), "threads: a whole number of at least 1")
  expect_error(simulate(climate, threads = 1.5), "threads: a whole number of at least 1")
})

test_that("other constants give smr-batch's tables for them", {
  path <- example_file()
  expected <- batch_tables(path, c("--whc", "120", "--fc", "1.5", "--fcd", "0.8"))
  tables <- simulate(suppressWarnings(read_climate(path)), whc = 120, fc = 1.5, fcd = 0.8)
  expect_same_table(tables$stations, expected$stations, "stations")
  expect_same_table(tables$years, expected$years, "years")
})
