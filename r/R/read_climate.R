read_climate <- function(path, strict = FALSE) {
  if (!is.character(path) || length(path) == 0L || anyNA(path)) {
    fail("smr_argument_error", sprintf("path: one or more file names expected, got %s",
                                       shown(path)))
  }
  if (!isTRUE(strict) && !isFALSE(strict)) {
    fail("smr_argument_error", sprintf("strict: TRUE or FALSE expected, got %s", shown(strict)))
  }
  read <- smr_read_climate(path.expand(path), strict)
  # Messages in input order, as smr-batch tells them on standard error.
  for (i in seq_along(read$messages)) {
    if (!read$bad[i]) {
      warn("smr_input_warning", read$messages[i])
    } else if (strict) {
      fail("smr_bad_record_error", read$messages[i])
    } else {
      warn("smr_bad_record_warning", read$messages[i])
    }
  }
  if (nzchar(read$failure)) {
    fail(if (read$failure == "file") "smr_file_error" else "smr_header_error", read$fatal)
  }
  read$frame
}
