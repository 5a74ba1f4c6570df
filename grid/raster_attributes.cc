/*
 * Turns regime classes into GDAL raster attribute tables, one row per class in the order given.
 * The station version picks the classes present in a tally for each of the two bands and hands
 * them to the same table builder.
 */
#include "grid/raster_attributes.h"

#include <string>

#include "gdal_priv.h"
#include "gdal_rat.h"

namespace grid {

bool SetAttributeTable(GDALRasterBand& band, const std::vector<RegimeClass>& classes) {
  GDALDefaultRasterAttributeTable table;
  // Thematic: each row one class, not a range of a continuous band.
  (void)table.SetTableType(GRTT_THEMATIC);
  // The creation order fixes the column indices 0 to 4 that the loop below writes to, so the two
  // must change together.
  if (table.CreateColumn(kValueColumn, GFT_Integer, GFU_MinMax) != CE_None ||
      table.CreateColumn(kNameColumn, GFT_String, GFU_Name) != CE_None ||
      table.CreateColumn(kRedColumn, GFT_Integer, GFU_Red) != CE_None ||
      table.CreateColumn(kGreenColumn, GFT_Integer, GFU_Green) != CE_None ||
      table.CreateColumn(kBlueColumn, GFT_Integer, GFU_Blue) != CE_None) {
    return false;
  }
  table.SetRowCount(static_cast<int>(classes.size()));
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const int row = static_cast<int>(i);
    const RegimeClass& c = classes[i];
    table.SetValue(row, 0, int{c.code});
    table.SetValue(row, 1, std::string(c.name).c_str());
    table.SetValue(row, 2, int{c.colour.red});
    table.SetValue(row, 3, int{c.colour.green});
    table.SetValue(row, 4, int{c.colour.blue});
  }
  return band.SetDefaultRAT(&table) == CE_None;
}

bool SetStationAttributeTables(GDALDataset& dataset, const Tally& tally) {
  // The dataset needs at least two bands. Band 2 is left alone when band 1 is refused.
  return SetAttributeTable(*dataset.GetRasterBand(1),
                           PresentClasses(StationBand::Moisture, tally)) &&
         SetAttributeTable(*dataset.GetRasterBand(2),
                           PresentClasses(StationBand::Temperature, tally));
}

}  // namespace grid
