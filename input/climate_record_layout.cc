/*
 * Builds the name a message shows for one value, reading the month table only for monthly fields.
 */
#include "input/climate_record_layout.h"

#include <string>

namespace smr::input {

std::string ValueName(ClimateField field, std::size_t month) {
  const FieldLayout& layout = LayoutOf(field);
  std::string name(layout.name);
  if (layout.count > 1) name.append(" of ").append(kMonthNames[month]);
  return name;
}

}  // namespace smr::input
