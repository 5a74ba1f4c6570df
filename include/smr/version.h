// The version of smr these headers belong to: a new major version changes
// the installed API (a consumer asks for it, find_package(smr 2)), a new
// minor version adds to it, a patch changes neither.
#pragma once

#include <string_view>

#define SMR_VERSION_MAJOR 2
#define SMR_VERSION_MINOR 1
#define SMR_VERSION_PATCH 0

namespace smr {

inline constexpr int kVersionMajor = SMR_VERSION_MAJOR;
inline constexpr int kVersionMinor = SMR_VERSION_MINOR;
inline constexpr int kVersionPatch = SMR_VERSION_PATCH;
inline constexpr std::string_view kVersion = "2.1.0";

}  // namespace smr
