#!/usr/bin/env bash
# The front-end switches as a user meets them at configure: with every front
# end required, a missing package is an error naming its Debian package; on
# AUTO the part is left out and smr-build.txt says what it needs; a later
# configure of the same folder decides again, whatever the first one found.
# GDAL is hidden from CMake (CMAKE_DISABLE_FIND_PACKAGE_GDAL) to stand for a
# machine without libgdal-dev. Usage: front_ends_test.sh SOURCE_DIR CMAKE
set -uo pipefail
source_dir=$1
cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# Only what the switches decide: no tests, no benchmarks, no Python or R checks.
configure() {
  "$cmake" -S "$source_dir" -B "$work/build" -DSMR_TESTS=OFF -DSMR_BENCH=OFF -DSMR_PYTHON=OFF \
    -DSMR_R=OFF \
    "$@" > "$work/out" 2>&1
}
record() { grep -P "^$1\t" "$work/build/smr-build.txt" | cut -f2-; }

configure -DSMR_REQUIRE_ALL=ON -DCMAKE_DISABLE_FIND_PACKAGE_GDAL=ON && fail "required GIS without GDAL configured"
grep -q "smr-batch-gis cannot be built: it needs the Debian packages libgdal-dev" "$work/out" ||
  fail "the error does not name libgdal-dev: $(cat "$work/out")"

rm -rf "$work/build"
configure -DSMR_REQUIRE_ALL=OFF -DSMR_GIS=AUTO -DSMR_GRID=AUTO -DCMAKE_DISABLE_FIND_PACKAGE_GDAL=ON ||
  fail "AUTO without GDAL did not configure: $(cat "$work/out")"
[ "$(record smr-batch-gis)" = $'missing\tlibgdal-dev' ] || fail "GIS module: '$(record smr-batch-gis)'"
record smr-grid | grep -q "^missing	.*libgdal-dev" || fail "smr-grid: '$(record smr-grid)'"

# The same folder, GDAL back: AUTO finds it now, as no earlier outcome is kept.
configure -DSMR_REQUIRE_ALL=OFF -DSMR_GIS=AUTO -DSMR_GRID=AUTO -DCMAKE_DISABLE_FIND_PACKAGE_GDAL=OFF ||
  fail "AUTO with GDAL did not configure: $(cat "$work/out")"
record smr-batch-gis | grep -q "^built	" || fail "GIS module not found again: '$(record smr-batch-gis)'"
record smr-grid | grep -q "^built	" || fail "smr-grid not found again: '$(record smr-grid)'"

configure -DSMR_GIS=OFF -DSMR_GRID=OFF || fail "OFF did not configure"
[ "$(record smr-batch-gis)" = $'off\t-DSMR_GIS=OFF' ] || fail "GIS module off: '$(record smr-batch-gis)'"
configure -DSMR_GIS=maybe && fail "a switch of 'maybe' configured"
grep -q "SMR_GIS is 'maybe': it takes AUTO, ON or OFF" "$work/out" || fail "no message for 'maybe'"

[ $failures -eq 0 ] && echo "front-end switches: all cases hold"
exit $((failures > 0))
