#!/usr/bin/env bash
# Installs the Debian packages that a Makefile target needs, when any is
# missing; safe to run again, and needs no network when nothing is missing.
#   scripts/setup.sh demo   the build of smr and smr-batch (`make demo`)
#   scripts/setup.sh        that, the tests and every front end (`make check`,
#                           `make lint`, `make install`)
# SMR_SETUP_EXTRA=0 leaves out the test extras (clang, Chromium, QGIS and the
# style tools); SMR_SETUP=0 installs nothing (the build then takes what it finds).
# Only the packages named here are installed, never apt's recommendations.
set -euo pipefail
level=${1:-all}
[ "${SMR_SETUP:-1}" = 0 ] && exit 0

packages=(cmake g++ make)
if [ "$level" != demo ]; then
  # The tests: GoogleTest, MPFR for the power's reference, xmllint for the
  # pictures, base R for reading the tables back as an R user does, GNU time
  # for the memory figures of the large-run benchmark.
  packages+=(pkg-config googletest libgtest-dev libbenchmark-dev libmpfr-dev libxml2-utils time)
  packages+=(r-base-core)
  # The R package (Rcpp for its bindings, terra for its rasters) and its
  # tests, which give it data.table's and tibble's frames too.
  packages+=(r-cran-rcpp r-cran-terra r-cran-testthat r-cran-data.table r-cran-tibble)
  # The Python package, for Debian's /usr/bin/python3, with its tests' libraries.
  packages+=(python3-dev pybind11-dev python3-numpy python3-pandas python3-pytest)
  packages+=(python3-xarray python3-dask python3-distributed python3-cftime)
  # The worked example's map (docs/python_example.py).
  packages+=(python3-matplotlib)
  # smr-grid and smr-batch's GIS module: GDAL (with PROJ and its geodesics),
  # cairo and a font for the map legend, and GDAL's tools for looking at the
  # results.
  packages+=(libgdal-dev libproj-dev gdal-bin libcairo2-dev fonts-dejavu-core)
  if [ "${SMR_SETUP_EXTRA:-1}" != 0 ]; then
    # The second compiler, the browser test and the style gates (version 14,
    # so that local and CI formatting agree).
    packages+=(clang libclang-rt-14-dev chromium clang-format-14 clang-tidy-14)
    # QGIS for Debian's /usr/bin/python3, which opens the maps and the layers.
    packages+=(python3-qgis qgis-providers)
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    target=$([ "$level" = demo ] && echo demo || echo check)
    {
      echo "setup: these Debian packages are missing: ${missing[*]}"
      echo "setup: install them as root (sudo scripts/setup.sh $([ "$level" = demo ] && echo demo)), or"
      echo "setup: install them yourself and run 'SMR_SETUP=0 make $target'"
    } >&2
    exit 1
  fi
fi

log=$(mktemp "${TMPDIR:-/tmp}/smr-setup.XXXXXX")
trap 'rm -f "$log"' EXIT
# APT's own output, when a step fails: the end of it, and its status.
failed() {
  local status=$1 step=$2
  echo "setup: $step failed with status $status; the last 30 lines of its output:" >&2
  tail -n 30 "$log" | sed 's/^/  /' >&2
}

echo "setup: installing ${#missing[@]} packages (apt-get install --no-install-recommends): ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
status=0
"${as_root[@]}" apt-get update -q </dev/null >"$log" 2>&1 || status=$?
if [ $status -ne 0 ]; then
  # The package lists already here may still hold every package: go on, and
  # let the install say whether they do.
  failed $status "apt-get update"
fi
status=0
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null >"$log" 2>&1 ||
  status=$?
if [ $status -ne 0 ]; then
  failed $status "apt-get install"
  exit $status
fi
