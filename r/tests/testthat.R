library(testthat)
library(smr)

test_check("smr")
