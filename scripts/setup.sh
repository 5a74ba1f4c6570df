#!/usr/bin/env bash
# Installs the Debian packages that a Makefile target needs, when any is
# missing; safe to run again, and needs no network when nothing is missing.
#   scripts/setup.sh demo   the build of smr and smr-batch (`make demo`)
#   scripts/setup.sh        that, the tests and every front end (`make check`,
#                           `make lint`); SMR_SETUP_EXTRA=0 leaves out clang,
#                           the browser and the style tools
# SMR_SETUP=0 installs nothing (the build then takes what it finds).
set -euo pipefail
level=${1:-all}
[ "${SMR_SETUP:-1}" = 0 ] && exit 0

packages=(cmake g++ make)
if [ "$level" != demo ]; then
  packages+=(pkg-config googletest libgtest-dev libbenchmark-dev libmpfr-dev time)
  # The Python package, for Debian's /usr/bin/python3.
  packages+=(python3-dev pybind11-dev python3-numpy python3-pandas python3-pytest)
  packages+=(python3-xarray python3-dask python3-distributed python3-cftime)
  # The worked example's map (docs/python_example.py).
  packages+=(python3-matplotlib)
  # smr-grid: GDAL (with PROJ and its geodesics), cairo and a font for the map
  # legend, and GDAL's tools for its tests.
  packages+=(libgdal-dev libproj-dev gdal-bin libcairo2-dev fonts-dejavu-core)
  if [ "${SMR_SETUP_EXTRA:-1}" = 1 ]; then
    packages+=(clang libclang-rt-14-dev libxml2-utils chromium)
    # The style gates (make lint): version 14, so that local and CI formatting agree.
    packages+=(clang-format-14 clang-tidy-14)
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]} (SMR_SETUP=0 to install nothing)" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq </dev/null >/dev/null || true
$sudo apt-get install -y -qq "${missing[@]}" </dev/null >/dev/null
