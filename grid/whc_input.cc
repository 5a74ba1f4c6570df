/*
 * Turns a soil raster into the water holding capacity of climate cells, in mm. DescribeWhc opens
 * the raster once and fills a WhcLayout with units, scaling, no-data value and whether the grids
 * differ, so that bad input is refused early. Each WhcReader then opens its own handle on its
 * first Read and follows that layout, either reading cells directly or averaging them through
 * WhcWarp; both paths end in the same conversion to mm. The last two functions describe the source
 * of the values and write that into the class raster.
 */
#include "grid/whc_input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

#include "gdal/gdal_errors.h"
#include "gdal_priv.h"
#include "gdalwarper.h"
#include "input/text.h"

namespace grid {
namespace {

// Errors are reset first so that the failure text a caller asks for afterwards concerns this
// opening. The caller owns the handle.
GDALDataset* Open(const std::string& name) {
  smr::gdal::ResetGdalErrors();
  return GDALDataset::Open(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
}

// Lets a unique_ptr close the raster on each early return of DescribeWhc.
struct CloseDataset {
  void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};

// The factor to mm of the band's units; none for units not known. A soil
// map without units is taken to be in mm.
std::optional<double> FactorToMm(std::string_view units) {
  struct Known {
    std::string_view name;
    double factor;
  };
  constexpr std::array<Known, 12> kKnown = {{{"", 1.0},
                                             {"mm", 1.0},
                                             {"millimeter", 1.0},
                                             {"millimeters", 1.0},
                                             {"millimetre", 1.0},
                                             {"millimetres", 1.0},
                                             {"cm", 10.0},
                                             {"centimeters", 10.0},
                                             {"centimetres", 10.0},
                                             {"m", 1000.0},
                                             {"meters", 1000.0},
                                             {"metres", 1000.0}}};
  // Case and outer blanks do not count: " CM " matches "cm" and gives 10, while blank units match
  // the empty name and give 1.
  const std::string lower = smr::input::ToLowerAscii(smr::input::Trim(units));
  for (const Known& known : kKnown) {
    if (lower == known.name) return known.factor;
  }
  return std::nullopt;
}

// Nine significant digits without trailing zeros: 150.0 becomes "150" and 0.1 stays "0.1".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace

// GDAL's warper over the raster, averaging it onto the climate grid in
// double precision whatever the band's type. Each window is warped straight
// into the reader's buffer: no block of a warped VRT is computed for one
// window and then dropped from the block cache before the next (of another
// thread) needs it. A soil map is often far finer than the climate grid
// (250 m cells under 0.5 degree ones: 40,000 to a climate cell), so a window
// is warped in parts whose source windows hold about a bounded number of
// cells, for the warper reads a part's whole source window at once.
struct WhcWarp {
  // All three handles are owned here, hence no copying.
  GDALDataset* source = nullptr;
  void* transformer = nullptr;
  GDALWarpOperationH operation = nullptr;
  double sourceCellsPerCell = 1.0;  // the most of a few climate cells sampled

  WhcWarp() = default;
  WhcWarp(const WhcWarp&) = delete;
  WhcWarp& operator=(const WhcWarp&) = delete;
  ~WhcWarp() {
    // The operation uses the transformer and the source, so it is destroyed first and the source
    // closed last.
    if (operation != nullptr) GDALDestroyWarpOperation(operation);
    if (transformer != nullptr) GDALDestroyGenImgProjTransformer(transformer);
    if (source != nullptr) GDALClose(source);
  }

  // Takes `opened`, the raster; false when GDAL cannot warp it.
  bool Start(GDALDataset* opened, const WhcLayout& layout) {
    // Ownership is taken before any step can fail, so the destructor closes the raster even when
    // Start returns false.
    source = opened;
    const OGRSpatialReference* sourceCrs = source->GetSpatialRef();
    char* sourceWkt = nullptr;
    if (sourceCrs != nullptr) sourceCrs->exportToWkt(&sourceWkt);
    std::array<double, 6> sourceTransform{};
    source->GetGeoTransform(sourceTransform.data());
    // The climate grid must have a geotransform here; DescribeWhc refuses to warp without one.
    std::array<double, 6> climateTransform = *layout.climate.geoTransform;
    // Maps between pixels of the soil raster and cells of the climate grid, through both
    // coordinate systems. When neither grid names one, coordinates are taken as they are.
    transformer = GDALCreateGenImgProjTransformer3(
        sourceWkt, sourceTransform.data(),
        layout.climate.crsWkt.empty() ? nullptr : layout.climate.crsWkt.c_str(),
        climateTransform.data());
    CPLFree(sourceWkt);
    if (transformer == nullptr) return false;
    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->hSrcDS = source;
    options->eResampleAlg = GRA_Average;
    options->eWorkingDataType = GDT_Float64;
    options->nBandCount = 1;
    // The arrays come from CPLMalloc because GDALDestroyWarpOptions frees them.
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panSrcBands[0] = options->panDstBands[0] = 1;
    options->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    // Must be the same value that Read passes to Warp as `missing`, so that cells without soil are
    // recognised afterwards.
    options->padfDstNoDataReal[0] = layout.noData.value_or(std::nan(""));
    // Keeps no-data cells out of the average. Counted as numbers, three cells of 100 and one of
    // -9999 would average -2424.75 instead of 100.
    if (layout.noData) {
      options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
      options->padfSrcNoDataReal[0] = *layout.noData;
    }
    options->pfnTransformer = GDALGenImgProjTransform;
    // The operation's copy of the options still points to this transformer, which therefore has to
    // live as long as the operation.
    options->pTransformerArg = transformer;
    operation = GDALCreateWarpOperation(options);  // with a copy of the options
    GDALDestroyWarpOptions(options);
    if (operation == nullptr) return false;
    // The corners of the grid's corner cells and its middle one.
    const Grid& grid = layout.climate;
    for (const auto& [fx, fy] : {std::pair{0.0, 0.0}, std::pair{1.0, 0.0}, std::pair{0.0, 1.0},
                                 std::pair{1.0, 1.0}, std::pair{0.5, 0.5}}) {
      // With a width of 720 the sampled columns are 0, 359 and 719. The three points are a cell's
      // upper left, upper right and lower left corners.
      const double x = std::floor(fx * (grid.width - 1)), y = std::floor(fy * (grid.height - 1));
      std::array<double, 3> xs = {x, x + 1.0, x}, ys = {y, y, y + 1.0}, zs{};
      std::array<int, 3> ok{};
      // TRUE maps from climate cells to soil pixels. A cell that cannot be mapped is left out of
      // the estimate.
      if (GDALGenImgProjTransform(transformer, TRUE, 3, xs.data(), ys.data(), zs.data(),
                                  ok.data()) == 0 ||
          ok[0] == 0 || ok[1] == 0 || ok[2] == 0) {
        continue;
      }
      // The area, in soil pixels, of the parallelogram the three corners span: sides of (200, 0)
      // and (0, 200) give 40,000.
      const double area =
          std::fabs((xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]));
      // The largest sample counts, so that parts suit the densest cell seen; the start value of 1
      // holds when the soil map is coarser than the climate grid.
      if (std::isfinite(area)) sourceCellsPerCell = std::max(sourceCellsPerCell, area);
    }
    return true;
  }

  // The w x h climate cells from (x0, y0) into `out` (row by row), in
  // parts of whole rows, or of one row, whose source windows hold about
  // `sourceCells` cells; cells no valid soil cell covers hold `missing`.
  bool Warp(int x0, int y0, int w, int h, double missing, std::size_t sourceCells,
            std::vector<double>& out, std::vector<double>& part) const {
    // The number of climate cells a part may have. With 4,194,304 source cells and 40,000 to a
    // climate cell it is 104.9: a window 50 wide goes in parts of 2 whole rows, one 720 wide in
    // pieces of 104 columns of a single row. A part has at least one cell, however many source
    // cells that takes; w and h must be at least 1 for the clamps.
    const double bound = static_cast<double>(sourceCells) / sourceCellsPerCell;
    const int rows =
        static_cast<int>(std::clamp(std::floor(bound / w), 1.0, static_cast<double>(h)));
    const int columns =
        rows > 1 ? w : static_cast<int>(std::clamp(std::floor(bound), 1.0, static_cast<double>(w)));
    const auto width = static_cast<std::size_t>(w);
    out.assign(width * static_cast<std::size_t>(h), missing);
    for (int y = 0; y < h; y += rows) {
      for (int x = 0; x < w; x += columns) {
        // The last parts at the right and lower edges may be smaller.
        const int pw = std::min(columns, w - x), ph = std::min(rows, h - y);
        // Filled anew for each part, as the warper leaves untouched the cells it has no source
        // for, and they would otherwise keep values of the part before.
        part.assign(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph), missing);
        // The four zeros leave it to GDAL to work out the source window.
        if (GDALWarpRegionToBuffer(operation, x0 + x, y0 + y, pw, ph, part.data(), GDT_Float64, 0,
                                   0, 0, 0) != CE_None) {
          return false;
        }
        // Parts are packed to their own width, so each row is copied to its place in the full
        // window.
        for (int r = 0; r < ph; ++r) {
          std::copy_n(part.begin() + static_cast<std::ptrdiff_t>(r) * pw, pw,
                      out.begin() + static_cast<std::ptrdiff_t>(y + r) * w + x);
        }
      }
    }
    return true;
  }
};

std::optional<cli::Failure> DescribeWhc(const std::string& file, const Scaling& scaling,
                                        const Grid& climate, const std::string& climateName,
                                        WhcLayout& layout) {
  // Nothing of an earlier description survives. After a failure the layout may be partly filled
  // and is not to be used.
  layout = WhcLayout{};
  layout.file = file;
  layout.climate = climate;
  std::unique_ptr<GDALDataset, CloseDataset> dataset(Open(file));
  if (!dataset) {
    std::string message =
        "cannot read the WHC raster " + file + ": " + smr::gdal::GdalOpenFailure(file);
    VSIStatBufL stat;
    // A name that is not on disk may have been meant as a number, such as 150,5 with a decimal
    // comma, so the message explains both forms.
    if (VSIStatL(file.c_str(), &stat) != 0) {
      message += " (--whc takes a number of mm, with '.' for decimals, or a raster file)";
    }
    return cli::Failure::File(message);
  }
  if (char** list = dataset->GetFileList(); list != nullptr) {
    for (int i = 0; list[i] != nullptr; ++i) layout.paths.emplace_back(list[i]);
    CSLDestroy(list);
  }
  const int bands = dataset->GetRasterCount();
  if (bands != 1) {
    return cli::Failure::RefusedInput(file + " has " + std::to_string(bands) +
                                      (bands == 1 ? " band" : " bands") +
                                      ": a WHC raster has one, the WHC in mm");
  }
  GDALRasterBand& band = *dataset->GetRasterBand(1);
  const char* units = band.GetUnitType();
  const std::optional<double> factor = FactorToMm(units != nullptr ? units : "");
  if (!factor) {
    // `units` is not null here: null was read as blank, which has a factor.
    return cli::Failure::RefusedInput(file + ": units '" + units +
                                      "' of the WHC are not ones smr-grid knows (mm, cm, m)");
  }
  const Scaling combined = BandScaling(band, scaling);
  layout.scale = combined.scale;
  layout.offset = combined.offset;
  int has = 0;
  layout.factor = *factor;
  // A NaN no-data value is not stored, since it would equal nothing and Read takes NaN as missing
  // anyway.
  const double noData = band.GetNoDataValue(&has);
  // A Float32 band's no-data value is matched in single precision, as GDAL does.
  if (has && !std::isnan(noData)) {
    // A no-data value of -9999.9 is held in such a band as -9999.900390625, and Read compares for
    // exact equality.
    layout.noData = band.GetRasterDataType() == GDT_Float32
                        ? static_cast<double>(static_cast<float>(noData))
                        : noData;
  }

  Grid grid;
  grid.width = dataset->GetRasterXSize();
  grid.height = dataset->GetRasterYSize();
  std::array<double, 6> transform{};
  // Stays unset when the raster has no geotransform, which is what the checks below look at.
  if (dataset->GetGeoTransform(transform.data()) == CE_None) grid.geoTransform = transform;
  if (const OGRSpatialReference* crs = dataset->GetSpatialRef(); crs != nullptr) {
    char* wkt = nullptr;
    if (crs->exportToWkt(&wkt) == OGRERR_NONE && wkt != nullptr) grid.crsWkt = wkt;
    // The text is GDAL's to free, whether or not the export succeeded.
    CPLFree(wkt);
  }
  const std::optional<cli::Failure> differs = CheckSameGrid(climate, climateName, grid, file);
  // No difference means cell by cell reading. Otherwise the failure is not yet final: its message
  // only opens the refusal if warping is impossible too.
  if (!differs) return std::nullopt;
  // Another grid: warped, when both grids say where their cells are.
  const auto refuse = [&](const std::string& why) {
    return cli::Failure::RefusedInput(differs->message + "; it cannot be warped onto " +
                                      climateName + "'s grid: " + why);
  };
  if (climate.curvilinear) return refuse("the climate cells are located by 2-D coordinates");
  // This has to be settled before WhcWarp::Start, which uses the geotransform unchecked.
  if (!climate.geoTransform) return refuse(climateName + " has no geotransform");
  if (!grid.geoTransform) return refuse(file + " has no geotransform");
  // Refused when just one grid names a coordinate system; with none on either side the coordinates
  // are taken to agree.
  if (climate.crsWkt.empty() != grid.crsWkt.empty()) {
    return refuse((grid.crsWkt.empty() ? file : climateName) + " has no coordinate system");
  }
  layout.warped = true;
  // The warper is set up once here, so that its failures are told before the run.
  WhcWarp warp;
  // release() hands the raster to `warp`, which closes it on success and failure alike; each
  // reader later sets up its own.
  if (!warp.Start(dataset.release(), layout))
    return refuse(smr::gdal::GdalFailure("GDAL said no more"));
  return std::nullopt;
}

// Opens nothing yet. The layout is kept by reference and must outlive the reader.
WhcReader::WhcReader(const WhcLayout& layout, std::size_t sourceCellsPerPart)
    : layout_(layout), sourceCellsPerPart_(sourceCellsPerPart) {}

WhcReader::~WhcReader() {
  // A warped raster belongs to warp_ and is closed there. The destructor is defined in this file
  // because unique_ptr needs the complete WhcWarp to delete it.
  if (dataset_ != nullptr) GDALClose(dataset_);
}

std::optional<cli::Failure> WhcReader::Read(int x0, int y0, int w, int h, std::vector<float>& out) {
  const std::string& name = layout_.file;
  // Both stay null after a failed opening, so the next Read tries again.
  if (dataset_ == nullptr && warp_ == nullptr) {
    GDALDataset* source = Open(name);
    if (source == nullptr) {
      return cli::Failure::File("cannot read the WHC raster " + name + ": " +
                                smr::gdal::GdalOpenFailure(name));
    }
    if (layout_.warped) {
      warp_ = std::make_unique<WhcWarp>();
      if (!warp_->Start(source, layout_)) {
        // Drops the half-built warper and closes its raster, so that a later Read does not warp
        // with it.
        warp_.reset();
        return cli::Failure::File("cannot warp " + name + ": " +
                                  smr::gdal::GdalFailure("GDAL said no more"));
      }
    } else {
      dataset_ = source;
    }
  }
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  out.resize(cells);
  smr::gdal::ResetGdalErrors();
  if (warp_) {
    if (!warp_->Warp(x0, y0, w, h, layout_.noData.value_or(std::nan("")), sourceCellsPerPart_, raw_,
                     part_)) {
      return cli::Failure::File("cannot warp " + name + ": " +
                                smr::gdal::GdalFailure("GDAL said no more"));
    }
  } else {
    raw_.resize(cells);
    if (dataset_->GetRasterBand(1)->RasterIO(GF_Read, x0, y0, w, h, raw_.data(), w, h, GDT_Float64,
                                             0, 0, nullptr) != CE_None) {
      return cli::Failure::File("cannot read the WHC raster " + name + ": " +
                                smr::gdal::GdalFailure("GDAL said no more"));
    }
  }
  for (std::size_t c = 0; c < cells; ++c) {
    const double raw = raw_[c];
    // The comparison is made on the raw value, before scaling, since the no-data value is in raw
    // terms.
    const bool missing = std::isnan(raw) || (layout_.noData && raw == *layout_.noData);
    // A raw 150 with scale 0.1 in cm is 15 cm, then 150 mm.
    const double mm = missing ? 0.0 : (raw * layout_.scale + layout_.offset) * layout_.factor;
    // One test covers missing cells, set to 0 above, and zero, negative or NaN results: all become
    // NaN.
    out[c] = mm > 0.0 ? static_cast<float>(mm) : std::nanf("");
  }
  return std::nullopt;
}

std::vector<WhcRecord> WhcMetadata(const Options& options, const WhcLayout* layout) {
  // No layout means one number for all cells, recorded as, say, "200 mm".
  if (layout == nullptr) return {{"whc", Number(options.constants.wtc) + " mm"}};
  std::vector<WhcRecord> records = {
      {"whc", layout->file},
      {"whc_grid", layout->warped ? "warped onto the climate grid (average)"
                                  : "the climate grid, read cell by cell"}};
  // Only the scaling given in the options is recorded, and only when it changes values; the band's
  // own is not mentioned.
  if (options.whcScaling.scale != 1.0 || options.whcScaling.offset != 0.0) {
    records.push_back({"whc_scaling", "value * " + Number(options.whcScaling.scale) + " + " +
                                          Number(options.whcScaling.offset)});
  }
  return records;
}

// Stops at the first record GDAL refuses; those before it stay written.
bool RecordWhc(GDALDataset& classes, bool netcdf, const std::vector<WhcRecord>& records) {
  if (!netcdf) {
    for (const WhcRecord& record : records) {
      if (classes.SetMetadataItem(record.name.c_str(), record.value.c_str()) != CE_None) {
        return false;
      }
    }
    return true;
  }
  // NetCDF global attributes are the attributes of the root group, which a dataset has only when
  // it offers GDAL's multidimensional interface.
  const std::shared_ptr<GDALGroup> root = classes.GetRootGroup();
  if (!root) return false;
  for (const WhcRecord& record : records) {
    const auto attribute =
        root->CreateAttribute(record.name, {}, GDALExtendedDataType::CreateString());
    if (!attribute || !attribute->Write(record.value.c_str())) return false;
  }
  return true;
}

}  // namespace grid
