// HDF5, under GDAL's netCDF and HDF5 drivers, prints each error it meets
// on standard error from the thread where it happens, unless that thread
// has silenced it: netCDF-C silences only the thread that first opens a
// file, and its open looks up attributes that most files lack (its
// quantisation ones), each an HDF5 error. GDAL reports the errors that
// matter through its own messages.
#pragma once

namespace grid {

// Stops HDF5's printing of errors on the calling thread.
void SilenceHdf5Errors();

// Keeps HDF5 from closing at exit the files left open: after a failed write
// (a full disk) it would flush a file it cannot, and crash. Every output is
// closed, or removed, before the program ends. Only before HDF5 is first
// used (before GDAL's drivers are registered).
void KeepHdf5OutOfExit();

}  // namespace grid
