/*
 * Gives GeoTIFFs reduced copies of their bands through GDAL, either inside a dataset that is still
 * open or while copying a finished file with the COG driver. Both ways return nullopt on success
 * and otherwise a failure that names the file as the caller calls it. GDAL's error state is reset
 * before the work starts, so that the reason reported belongs to it.
 */
#include "grid/overviews.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "gdal/gdal_errors.h"
#include "gdal_priv.h"

namespace grid {
const char* ResamplingName(Resampling resampling) {
  switch (resampling) {
    case Resampling::Mode:
      return "MODE";
    case Resampling::Average:
      return "AVERAGE";
  }
  return "NEAREST";
}

std::vector<int> OverviewFactors(int width, int height) {
  std::vector<int> factors;
  const int longer = std::max(width, height);
  if (longer <= kOverviewThreshold) return factors;
  // A factor is added while the level before it, longer / (factor / 2) rounded up, is still above
  // kSmallestOverview. For 1500 those levels are 1500, 750 and 375, which give 2, 4 and 8; before
  // 16 it is 188, and the loop stops.
  for (int factor = 2; (longer + factor / 2 - 1) / (factor / 2) > kSmallestOverview; factor *= 2) {
    factors.push_back(factor);
  }
  return factors;
}

std::optional<cli::Failure> AddInternalOverviews(GDALDataset& dataset, Resampling resampling,
                                                 const std::string& name) {
  std::vector<int> factors = OverviewFactors(dataset.GetRasterXSize(), dataset.GetRasterYSize());
  // A small grid must return here: GDAL takes an empty list of levels as a request to remove the
  // overviews.
  if (factors.empty()) return std::nullopt;
  smr::gdal::ResetGdalErrors();
  // All bands at once: each strip of the grid is read once for every level.
  if (dataset.BuildOverviews(ResamplingName(resampling), static_cast<int>(factors.size()),
                             factors.data(), 0, nullptr, nullptr, nullptr) != CE_None) {
    return cli::Failure::File("cannot write " + name + ": " +
                              smr::gdal::GdalFailure("GDAL cannot build its overviews"));
  }
  return std::nullopt;
}

std::optional<cli::Failure> CopyAsCog(const std::string& from, const std::string& to,
                                      Resampling resampling, const std::string& name) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("COG");
  if (driver == nullptr)
    return cli::Failure::File("cannot write " + name + ": GDAL has no COG driver");
  smr::gdal::ResetGdalErrors();
  const std::unique_ptr<GDALDataset> source(
      GDALDataset::Open(from.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!source) {
    return cli::Failure::File("cannot write " + name + ": " +
                              smr::gdal::GdalFailure("its GeoTIFF cannot be read"));
  }
  const std::string block = std::to_string(kCogBlockSize);
  char** options = nullptr;
  options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
  options = CSLSetNameValue(options, "OVERVIEW_COMPRESS", "DEFLATE");
  options = CSLSetNameValue(options, "BLOCKSIZE", block.c_str());
  options = CSLSetNameValue(options, "OVERVIEW_RESAMPLING", ResamplingName(resampling));
  options = CSLSetNameValue(options, "BIGTIFF", "IF_SAFER");
  GDALDataset* copy =
      driver->CreateCopy(to.c_str(), source.get(), FALSE, options, nullptr, nullptr);
  CSLDestroy(options);
  bool ok = copy != nullptr;
  if (copy != nullptr) {
    // Closing flushes what GDAL still holds, so a write error, such as a full disk, may show up
    // only now. The reset keeps errors from before the close out of the test below, which lets
    // warnings pass.
    smr::gdal::ResetGdalErrors();
    GDALClose(copy);
    ok = CPLGetLastErrorType() < CE_Failure;
  }
  if (!ok) {
    // Taken before the clean-up, while GDAL's last error is still that of the copy.
    const std::string reason = smr::gdal::GdalFailure("GDAL cannot copy it as a COG");
    std::remove(to.c_str());
    std::remove((to + ".aux.xml").c_str());
    return cli::Failure::File("cannot write " + name + ": " + reason);
  }
  return std::nullopt;
}

}  // namespace grid
