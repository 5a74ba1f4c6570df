/*
 * Passes HDF5 a null error handler and its no-atexit request, ignoring failures.
 */
#include "grid/hdf5_errors.h"

#include <hdf5.h>

namespace grid {

void SilenceHdf5Errors() { (void)H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); }

void KeepHdf5OutOfExit() { (void)H5dont_atexit(); }

}  // namespace grid
