/*
 * Pulls events one at a time from the climate input and appends each good record to parallel
 * columns, so that one row index means the same station-year in all of them. Bad records and
 * warnings gather as text beside the columns. The loop ends at the end of the input or, when
 * strict, at the first bad record, and the rows read until then are kept.
 */
#include "python/climate_columns.h"

#include <cmath>
#include <string>
#include <utility>

namespace smr_python {

ClimateRead ReadClimateColumns(const std::vector<std::string>& paths,
                               smr::input::InputFormat format, bool strict,
                               const BetweenBlocks& between) {
  ClimateRead read;
  ClimateColumns& c = read.columns;
  smr::input::ClimateInput input(paths, format);
  smr::input::InputRecord record;
  for (std::size_t events = 1;; ++events) {
    if (events % kRecordsPerCheck == 0) between();
    const smr::input::InputEvent event = input.Next(record);
    // Taken before the switch, whose cases return or continue, so a warning is kept whatever the
    // event's outcome.
    if (std::string note = input.TakeWarning(); !note.empty())
      read.notes.push_back(std::move(note));
    switch (event.outcome) {
      case smr::ReadOutcome::Record: {
        const smr::StationYear& y = record.year;
        c.station.push_back(record.stationName);
        c.code.push_back(record.facts.code);
        c.year.push_back(y.year);
        c.latitude.push_back(record.facts.latitude);
        c.longitude.push_back(record.facts.longitude.value_or(std::nan("")));
        c.temperature.insert(c.temperature.end(), y.temperature.begin(), y.temperature.end());
        c.precipitation.insert(c.precipitation.end(), y.precipitation.begin(),
                               y.precipitation.end());
        continue;
      }
      case smr::ReadOutcome::BadRecord:
        read.badRecords.push_back(event.message);
        if (strict) return read;
        continue;
      case smr::ReadOutcome::EndOfInput:
        // A failed input ends here too; only `failed()` tells it from a normal end.
        if (event.failed()) {
          read.fatal = event.message;
          read.failure = event.failure;
        }
        return read;
    }
  }
}

}  // namespace smr_python
