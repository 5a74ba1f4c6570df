#include "gdal/gdal_errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cpl_error.h"

namespace smr::gdal {
namespace {

// The first failures since the last reset: the first is told, and any of
// them may quote the cause (a failed write's cause often comes after a
// consequence of it, SQLite's "no such table" before its "disk is full").
struct Failures {
  static constexpr std::size_t kKept = 16;
  std::vector<std::string> messages;
};

thread_local Failures kept;

void KeepFirstFailure(CPLErr level, CPLErrorNum /*number*/, const char* message) {
  if (level < CE_Failure || kept.messages.size() == Failures::kKept) return;
  kept.messages.emplace_back(message != nullptr ? message : "");
}

// The causes a user can act on, as the system words them.
constexpr std::array<int, 14> kCauses = {ENOSPC, EDQUOT, ENOENT, EACCES,       EPERM,
                                         EROFS,  EIO,    EFBIG,  ENAMETOOLONG, ENOTDIR,
                                         EISDIR, ELOOP,  EMFILE, ENOMEM};

// The file of a NETCDF:"FILE":VAR or NETCDF:FILE:VAR name (as GDAL's
// drivers of other formats take them too); the name itself otherwise.
std::string FileOf(const std::string& name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos || colon < 2 || name.find('/') < colon) return name;
  std::string rest = name.substr(colon + 1);
  if (rest.starts_with('"')) {
    const std::size_t quote = rest.find('"', 1);
    return quote == std::string::npos ? name : rest.substr(1, quote - 1);
  }
  const std::size_t last = rest.rfind(':');
  return last == std::string::npos ? rest : rest.substr(0, last);
}

// Why the file cannot be opened for reading; 0 when it can. Never blocks
// on a FIFO.
int OpenError(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// The system's words quoted in `message`, or none (empty); SQLite's for a
// full disk as the system's.
std::string_view SystemCauseIn(std::string_view message) {
  for (const int cause : kCauses) {
    const std::string_view words = std::strerror(cause);
    if (message.find(words) != std::string_view::npos) return words;
  }
  if (message.find("database or disk is full") != std::string_view::npos) {
    return std::strerror(ENOSPC);
  }
  return {};
}

}  // namespace

void InstallGdalErrorHandler() { CPLSetErrorHandler(KeepFirstFailure); }

KeptGdalErrors::KeptGdalErrors() { CPLPushErrorHandler(KeepFirstFailure); }
KeptGdalErrors::~KeptGdalErrors() { CPLPopErrorHandler(); }

void ResetGdalErrors() {
  kept.messages.clear();
  CPLErrorReset();
  errno = 0;
}

std::string GdalFailure(std::string_view otherwise, int error) {
  // Its first line: GDAL's netCDF driver adds where in its source it failed.
  for (const std::string& each : kept.messages) {
    if (const std::string_view cause = SystemCauseIn(each); !cause.empty()) {
      return std::string(cause);
    }
  }
  std::string_view message =
      kept.messages.empty() ? std::string_view() : std::string_view(kept.messages.front());
  message = message.substr(0, message.find('\n'));
  for (const int cause : {ENOSPC, EDQUOT, EIO, EFBIG, EROFS}) {
    if (error == cause) return std::strerror(error);
  }
  if (message.empty()) return std::string(otherwise);
  // "TIFFWriteDirectory:..." names the function; the rest is the message.
  const std::size_t colon = message.find(':');
  if (colon != std::string_view::npos && colon > 0 &&
      message.substr(0, colon).find_first_of(" `'\"/") == std::string_view::npos &&
      colon + 1 < message.size()) {
    return std::string(message.substr(colon + 1));
  }
  return std::string(message);
}

std::string GdalOpenFailure(const std::string& name) {
  // A name GDAL reads otherwise (a /vsi path) has GDAL's own reason.
  if (name.starts_with("/vsi")) return GdalFailure("GDAL cannot open it");
  int error = OpenError(name);
  if (error == ENOENT && FileOf(name) != name) error = OpenError(FileOf(name));
  return error != 0 ? std::strerror(error) : GdalFailure("GDAL cannot open it");
}

}  // namespace smr::gdal
