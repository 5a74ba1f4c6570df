# The package's conditions: smr-batch's messages as R warnings and errors of
# their own classes, so that a caller can catch or muffle one kind.
condition <- function(kind, class, message) {
  structure(class = c(class, paste0("smr_", kind), kind, "condition"),
            list(message = message, call = NULL))
}

warn <- function(class, message) warning(condition("warning", class, message))

fail <- function(class, message) stop(condition("error", class, message))

inform <- function(class, message) base::message(condition("message", class, message))

# An argument that must be one number (NA allowed: the model's check tells).
one_number <- function(value, name) {
  if (!is.numeric(value) || length(value) != 1L) {
    fail("smr_argument_error", sprintf("%s: one number expected, got %s", name, shown(value)))
  }
  as.double(value)
}

shown <- function(value) {
  text <- paste(deparse(value, nlines = 1L), collapse = " ")
  if (nchar(text) > 60L) paste0(substr(text, 1L, 57L), "...") else text
}

# The three constants, checked by the model's own rule with its messages.
check_constants <- function(whc, fc, fcd) {
  constants <- c(one_number(whc, "whc"), one_number(fc, "fc"), one_number(fcd, "fcd"))
  problem <- smr_check_constants(constants[1], constants[2], constants[3])
  if (length(problem)) fail("smr_argument_error", problem)
  constants
}

# The C++ side's thread count: 0, every core the process may use, for NULL.
thread_count <- function(threads) {
  if (is.null(threads)) return(0L)
  if (!is.numeric(threads) || length(threads) != 1L || is.na(threads) || threads < 1 ||
      threads != trunc(threads) || threads > .Machine$integer.max) {
    fail("smr_argument_error",
         sprintf("threads: a whole number of at least 1 or NULL expected, got %s", shown(threads)))
  }
  as.integer(threads)
}
