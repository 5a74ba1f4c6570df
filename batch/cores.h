// The cores a run may use, for the front ends that pick a thread count. A
// unit of its own so that a front end can ask without linking smr-batch's
// whole program (which, built with GDAL, writes GIS layers).
#pragma once

namespace batch {

// The number of cores this process may run on (at least 1).
int AvailableCores();

}  // namespace batch
