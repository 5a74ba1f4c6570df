// What GDAL says when it fails, as a cause a user can act on. GDAL keeps
// only its last message, and after a failed write that is often the
// consequence ("TIFFRewriteDirectory:Error fetching directory count")
// rather than the cause ("_tiffWriteProc:No space left on device"); the
// handler installed here keeps, for each thread, the first failure since
// the thread last reset them, silently.
#pragma once

#include <string>
#include <string_view>

namespace smr::gdal {

// Makes GDAL's messages silent and kept as above; once, before GDAL is used.
void InstallGdalErrorHandler();

// The same for the calling thread while it lives (a handler pushed on
// GDAL's stack), for code that does not own the process's handler: a
// module loaded into a program.
class KeptGdalErrors {
 public:
  KeptGdalErrors();
  ~KeptGdalErrors();
  KeptGdalErrors(const KeptGdalErrors&) = delete;
  KeptGdalErrors& operator=(const KeptGdalErrors&) = delete;
};

// Forgets the calling thread's failures (and GDAL's own error state, and
// errno), before a call whose failure is to be reported.
void ResetGdalErrors();

// The cause of the calling thread's first failure since the reset: the
// system's words where GDAL quotes them ("No space left on device", "No
// such file or directory"); else, where `error` (errno as the failed call
// left it) says why a write failed (a full disk, a quota, an I/O error),
// its words, as GDAL's netCDF driver says only "NetCDF: HDF error"; else
// GDAL's message without the name of the function that gave it;
// `otherwise` when GDAL said nothing.
std::string GdalFailure(std::string_view otherwise, int error = 0);

// The cause of a failure of GDAL to open `name` for reading: the system's
// reason when the file cannot be opened at all (a NETCDF:"FILE":VAR name
// is its FILE), else GdalFailure.
std::string GdalOpenFailure(const std::string& name);

}  // namespace smr::gdal
