// A program that embeds the model: the year count and moisture regime of
// every station in a climate file, read as smr-batch reads it, one line each.
#include <smr/input.h>
#include <smr/model.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: consumer CLIMATE_FILE\n";
    return 2;
  }
  const smr::input::StationsRead read = smr::input::ReadStations({argv[1]});
  for (const std::string& message : read.messages) std::cerr << message << '\n';
  if (read.failure != smr::input::InputFailure::None) {
    std::cerr << read.fatal << '\n';
    return 1;
  }
  for (const smr::input::Station& station : read.stations) {
    const smr::StationResult result = smr::SimulateStation(station.years, smr::ModelConstants{});
    std::cout << result.years.size() << ',' << smr::RegimeName(result.stationRegime) << '\n';
  }
}
