// A program that embeds the model: the year count and moisture regime of
// every station in a climate file, one line each.
#include <smr/model.h>

#include <iostream>

int main(int argc, char** argv) {
  smr::ClimateFile file;
  std::string error;
  if (argc != 2 || !smr::ReadClimateFile(argv[1], file, error)) {
    std::cerr << "usage: consumer CLIMATE_FILE " << error << '\n';
    return 1;
  }
  for (const std::vector<smr::StationYear>& years : file.stations) {
    const smr::StationResult station = smr::SimulateStation(years, smr::ModelConstants{});
    std::cout << station.years.size() << ',' << smr::RegimeName(station.stationRegime) << '\n';
  }
}
