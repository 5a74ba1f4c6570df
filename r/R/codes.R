# The regime names in the order of the model's code tables.
moisture_regimes <- function() smr_codes()$moisture

temperature_regimes <- function() smr_codes()$temperature
