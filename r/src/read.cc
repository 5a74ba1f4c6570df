// read_climate(): the files read on R's thread by smr-batch's reader, with
// R's interrupt checked between blocks of records.
#include <Rcpp.h>

#include <string>
#include <vector>

#include "climate_frame.h"
#include "smr/climate_table.h"

// A list of the frame, the messages in input order, which of them are bad
// records, and the fatal message with its kind ("file", "header" or "").
// [[Rcpp::export]]
Rcpp::List smr_read_climate(std::vector<std::string> paths, bool strict) {
  bool interrupted = false;
  const smr::input::ClimateTable table = smr::input::ReadClimateTable(paths, strict, [&] {
    try {
      Rcpp::checkUserInterrupt();
      return true;
    } catch (const Rcpp::internal::InterruptedException&) {
      interrupted = true;
      return false;
    }
  });
  if (interrupted) throw Rcpp::internal::InterruptedException();
  std::vector<std::string> messages;
  std::vector<bool> bad;
  for (const smr::input::ClimateMessage& message : table.messages) {
    messages.push_back(message.text);
    bad.push_back(message.badRecord);
  }
  const char* failure = "";
  switch (table.failure) {
    case smr::input::TableFailure::None:
      break;
    case smr::input::TableFailure::File:
      failure = "file";
      break;
    case smr::input::TableFailure::Header:
      failure = "header";
      break;
  }
  return Rcpp::List::create(Rcpp::Named("frame") = smr_r::ClimateFrame(table.columns),
                            Rcpp::Named("messages") = messages, Rcpp::Named("bad") = bad,
                            Rcpp::Named("fatal") = table.fatal, Rcpp::Named("failure") = failure);
}
