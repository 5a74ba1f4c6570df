# Ctrl-C (SIGINT) stops a long run between two blocks of work, and the next
# run goes on as usual.

test_that("an interrupt stops simulate early and cleanly", {
  climate <- suppressWarnings(read_climate(example_file()))
  copies <- 40000L
  big <- climate[rep(seq_len(nrow(climate)), copies), ]
  big$station <- paste(big$station, rep(seq_len(copies), each = nrow(climate)))
  started <- Sys.time()
  full <- simulate(big[seq_len(nrow(climate) * 1000L), ], threads = 1)
  small_run <- as.numeric(Sys.time() - started, units = "secs")
  # The whole frame would take some 40 times as long: the signal comes well
  # before its end. The shell returns at once, before the signal: while R
  # waits for it, SIGINT is ignored.
  system(sprintf("(sleep 0.5; kill -INT %d) >/dev/null 2>&1 &", Sys.getpid()))
  started <- Sys.time()
  outcome <- tryCatch(simulate(big, threads = 1), interrupt = function(i) "interrupted")
  took <- as.numeric(Sys.time() - started, units = "secs")
  expect_identical(outcome, "interrupted")
  expect_lt(took, 20 * small_run + 5)
  expect_identical(simulate(big[seq_len(nrow(climate) * 1000L), ], threads = 2), full)
})
