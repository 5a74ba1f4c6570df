# read_climate() reads what smr-batch reads with smr-batch's reader: the
# same records kept, the same ones told, in the same words.

csv_header <- paste(c("station", "code", "year", "latitude", "longitude",
                      sprintf("t%02d", 1:12), sprintf("p%02d", 1:12)), collapse = ",")

write_lines <- function(lines) {
  path <- tempfile(fileext = ".csv")
  writeLines(lines, path)
  path
}

test_that("bad records are warnings with smr-batch's messages, in its order", {
  cases <- list(
    list(label = "the classic example", path = example_file()),
    list(label = "CSV with two bad rows", path = write_lines(c(
      csv_header,
      "A,A1,71,40.5,,1,2,3,4,5,6,7,8,9,10,11,12,1,2,3,4,5,6,7,8,9,10,11,12",
      "B,,72,40.5,-88.25,1,2,3,4,5,6,7,8,9,10,11,12,1,2,3,4,-99.9,6,7,8,9,10,11,12",
      "C,,73,95,,1,2,3,4,5,6,7,8,9,10,11,12,1,2,3,4,5,6,7,8,9,10,11,12",
      "D,,74,-41,-72.5,1,2,3,4,5,6,7,8,9,10,11,12,1,2,3,4,5,6,7,8,9,10,11,12"))))
  for (case in cases) {
    expected <- batch_tables(case$path)$errors
    told <- character(0)
    climate <- withCallingHandlers(read_climate(case$path), smr_bad_record_warning = function(w) {
      told <<- c(told, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    expect_identical(told, expected, label = case$label)
    expect_gt(length(told), 0)
    expect_identical(nrow(climate), nrow(batch_tables(case$path)$years), label = case$label)
  }
})

test_that("strict makes the first bad record an error", {
  path <- example_file()
  first <- batch_tables(path)$errors[1]
  error <- expect_error(read_climate(path, strict = TRUE), class = "smr_bad_record_error")
  expect_identical(conditionMessage(error), first)
})

test_that("a file that cannot be read and a header without its columns stop the read", {
  missing <- file.path(tempdir(), "no such file.csv")
  error <- expect_error(read_climate(missing), class = "smr_file_error")
  expect_identical(conditionMessage(error),
                   paste0("cannot open ", missing, ": No such file or directory"))
  header <- write_lines(c("station,year,latitude", "A,71,40"))
  error <- expect_error(read_climate(header), class = "smr_header_error")
  expect_match(conditionMessage(error), "missing required columns: t01, t02", fixed = TRUE)
  expect_error(read_climate(character(0)), "path: one or more file names expected")
  expect_error(read_climate(example_file(), strict = NA), "strict: TRUE or FALSE expected")
})

test_that("the columns are smr-batch's CSV input columns with R's types", {
  climate <- suppressWarnings(read_climate(example_file()))
  expect_identical(names(climate), strsplit(csv_header, ",")[[1]])
  types <- vapply(climate, typeof, "")
  expect_identical(unname(types[c("station", "code")]), c("character", "character"))
  expect_identical(unname(types["year"]), "integer")
  expect_true(all(types[-(1:3)] == "double"))
  expect_identical(climate$year[1:3], c(71L, 72L, 73L))
  expect_identical(climate$latitude[1], 40.5)
  expect_identical(climate$t01[2], f32(-4.2))  # single precision, widened
})
