// The station summary: the regime summary table of a station's years (120
// columns: temperatures, temperature regime, ten day counts of the moisture
// control section and the year's moisture regime, with mean, standard
// deviation and coefficient of variation for two or more years), followed for
// two or more years by the condition frequency table (78 columns) that
// decides and prints the station regime.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "classify/conditions.h"
#include "records/unit.h"

namespace reports {

// How a year fills the four columns that read "19" and two digits.
enum class YearStyle : std::uint8_t {
  Classic,     // "19" and the year as I2: 71 is "1971", 1971 is "19**"
  FourDigits,  // 0 to 99 as Classic, 100 to 9999 as itself, any other as "****"
};

// The four columns of `year` in `style`.
std::string YearColumns(std::int32_t year, YearStyle style);

struct StationReportInput {
  std::int32_t yearCount;                          // years of the station: records to read
  const smr::classify::ConditionHistory& history;  // rows 1 to yearCount: year labels, conditions
  std::string runDate;                             // 8 characters
  float fc;                                        // soil temperature correction, degrees C
  float fcd;                                       // seasonal amplitude factor
  std::string stationName;                         // 16 characters
  YearStyle yearStyle = YearStyle::Classic;        // of every year printed
};

// Reads yearCount year summary records from the current position of
// `summaryFile` (no rewind before or after) and prints the tables on
// `printer`; writes one " C>" mark per record read on `marks` (when not
// null), all on one line. regimeName (8 characters) receives the station regime, or the single
// year's moisture regime name when there is one year. A read that fails ends
// the report with the file's fatal status, a failed write with its status.
// A yearCount of 0 prints nothing. Texts are cut or blank-padded on the right
// to their field lengths.
[[nodiscard]] smr::records::Status PrintStationSummary(smr::records::InputUnit& summaryFile,
                                                       smr::records::OutputUnit& printer,
                                                       smr::records::OutputUnit* marks,
                                                       const StationReportInput& input,
                                                       std::string& regimeName);

// The printed statistics of one day-count column over the station's years:
// the mean and the sample standard deviation truncated toward zero, and the
// coefficient of variation in percent truncated; all three 0 when the
// printed mean is 0. Needs two or more counts.
struct CountStatistics {
  std::int32_t mean = 0;
  std::int32_t standardDeviation = 0;
  std::int32_t coefficientOfVariation = 0;
};
CountStatistics ComputeCountStatistics(std::span<const std::int32_t> counts);

// Mean and sample standard deviation of one temperature column, degrees C.
struct TemperatureStatistics {
  float mean = 0.0f;
  float standardDeviation = 0.0f;
};
TemperatureStatistics ComputeTemperatureStatistics(std::span<const float> temperatures);

// The FREQ. figure of a condition frequency in percent: rounded to the
// nearest integer, a fraction of exactly one half rounded down.
std::int32_t PrintedFrequency(float frequency);

}  // namespace reports
