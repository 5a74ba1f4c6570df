// read_climate(): the files read on R's thread by smr-batch's reader, with
// R's interrupt checked between blocks of records.
#include <Rcpp.h>

#include <string>
#include <utility>
#include <vector>

#include "climate_frame.h"
#include "smr/input.h"

namespace {

// Records read between two checks of the interrupt: some 100 ms of reading.
constexpr std::size_t kRecordsPerCheck = 1 << 16;

}  // namespace

// A list of the frame, the messages in input order, which of them are bad
// records, and the fatal message with its kind ("file", "header" or "").
// [[Rcpp::export]]
Rcpp::List smr_read_climate(std::vector<std::string> paths, bool strict) {
  // The records on this thread alone (no reading ahead), so that nothing
  // runs while R's interrupt is checked.
  smr::input::ClimateInput input(std::move(paths), smr::input::InputFormat::Auto);
  smr_r::ClimateColumns columns;
  std::vector<std::string> messages;
  std::vector<bool> bad;
  std::string fatal;
  const char* failure = "";
  smr::input::InputRecord record;
  for (std::size_t events = 1;; ++events) {
    if (events % kRecordsPerCheck == 0) Rcpp::checkUserInterrupt();
    const smr::input::InputEvent event = input.Next(record);
    if (std::string note = input.TakeWarning(); !note.empty()) {
      messages.push_back(std::move(note));
      bad.push_back(false);
    }
    bool last = false;
    switch (event.outcome) {
      case smr::ReadOutcome::Record:
        columns.Add(record);
        break;
      case smr::ReadOutcome::BadRecord:
        messages.push_back(event.message);
        bad.push_back(true);
        last = strict;
        break;
      case smr::ReadOutcome::EndOfInput:
        if (event.failed()) {
          fatal = event.message;
          failure = event.failure == smr::input::InputFailure::Header ? "header" : "file";
        }
        last = true;
        break;
    }
    if (last) break;
  }
  return Rcpp::List::create(Rcpp::Named("frame") = columns.Frame(),
                            Rcpp::Named("messages") = messages, Rcpp::Named("bad") = bad,
                            Rcpp::Named("fatal") = fatal, Rcpp::Named("failure") = failure);
}
