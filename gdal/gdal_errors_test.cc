/*
 * Messages go through CPLError into the kept-failure handler, and the tests check which text
 * GdalFailure picks from them and from the errno value given with them. The kept failures belong
 * to the thread and outlast a case, so each case starts with a reset. The handler for the whole
 * process comes first, then one pushed for a scope.
 */
#include "gdal/gdal_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "cpl_error.h"

namespace smr::gdal {
namespace {

TEST(GdalErrors, AQuotedCauseOrElseTheFirstFailureIsTold) {
  struct Message {
    CPLErr level;
    const char* text;
  };
  struct Case {
    std::vector<Message> messages;
    int error;  // errno after the failed call
    const char* cause;
  };
  // Quoted system words win over errno, and errno over the message: the same HDF error gives "File
  // too large" with EFBIG but its own first line with ENOENT.
  const Case kCases[] = {
      {{{CE_Failure, "_tiffWriteProc:No space left on device"},
        {CE_Failure, "TIFFRewriteDirectory:Error fetching directory count"}},
       0,
       "No space left on device"},
      {{{CE_Failure, "t.tif: No such file or directory"}}, 0, "No such file or directory"},
      {{{CE_Failure, "netcdf error #-101 : NetCDF: HDF error .\nat (netcdfmultidim.cpp,179)"}},
       EFBIG,
       "File too large"},
      {{{CE_Failure, "netcdf error #-101 : NetCDF: HDF error .\nat (netcdfmultidim.cpp,179)"}},
       ENOENT,  // not why a write fails
       "netcdf error #-101 : NetCDF: HDF error ."},
      {{{CE_Warning, "ignored"}, {CE_Failure, "TIFFReadDirectory:Bad value"}}, 0, "Bad value"},
      {{{CE_Failure, "`x.tif' not recognized as a supported file format."}},
       0,
       "`x.tif' not recognized as a supported file format."},
      {{{CE_Warning, "a warning only"}}, 0, "GDAL cannot write it"},
      // SQLite's words for a full disk, after a consequence of it.
      {{{CE_Failure, "sqlite3_exec(INSERT INTO gpkg_contents ...) failed: no such table: x"},
        {CE_Failure, "sqlite3_exec(COMMIT) failed: database or disk is full"}},
       0,
       "No space left on device"},
      {{}, ENOSPC, "No space left on device"},
      {{}, 0, "GDAL cannot write it"},
  };
  InstallGdalErrorHandler();
  for (const Case& c : kCases) {
    ResetGdalErrors();
    // Passed through "%s" so that a percent sign in a text is not read as a format.
    for (const Message& m : c.messages) CPLError(m.level, CPLE_AppDefined, "%s", m.text);
    EXPECT_EQ(GdalFailure("GDAL cannot write it", c.error), c.cause) << c.cause;
  }
  ResetGdalErrors();
  EXPECT_EQ(GdalFailure("nothing"), "nothing");
  // Kept by a handler pushed for a while, then GDAL's own again.
  {
    const KeptGdalErrors kept;
    // The pushed handler fills the same per-thread list as the installed one, so the list is
    // emptied here too.
    ResetGdalErrors();
    CPLError(CE_Failure, CPLE_AppDefined, "%s", "x.gpkg: Permission denied");
    EXPECT_EQ(GdalFailure("GDAL said nothing"), "Permission denied");
  }
}

}  // namespace
}  // namespace smr::gdal
