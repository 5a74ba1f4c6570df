#!/usr/bin/env bash
# Installs an already built tree into a temporary prefix and builds the
# consumer program against it out of tree, once with CMake and once with
# pkg-config; both must give smr-batch's station regimes for the example file.
#
#   install_test.sh SOURCE_DIR BUILD_DIR CMAKE CXX GIS
#
# GIS is 1 where the build has smr-batch's GIS module, 0 where it has none.
set -euo pipefail

source_dir=$1
build_dir=$2
cmake=$3
cxx=$4
gis=$5
climate=$source_dir/examples/climate.dat
consumer=$source_dir/tests/install/consumer

work=$(mktemp -d "${TMPDIR:-/tmp}/smr-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "install_test: $*" >&2
  exit 1
}

"$cmake" --install "$build_dir" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

for program in smr smr-batch; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
pc_file=$(find "$prefix" -name smr.pc)
[ -n "$pc_file" ] || fail "smr.pc is not installed"
libdir=$(dirname "$(dirname "$pc_file")")
[ -f "$libdir/libsmr.a" ] || fail "libsmr.a is not beside its pkg-config file"

# Every public header is installed (include/smr/ and the tree's headers that
# the bindings in other languages take as they are), and each compiles alone
# against the installed headers only, so none includes a header that stays in
# the tree.
headers() { find . -name '*.h' | sed 's|^\./||' | LC_ALL=C sort; }
diff <({ (cd "$source_dir/include/smr" && headers)
         printf '%s\n' io/cpu_count.h io/worker_pool.h input/cell_years.h; } | LC_ALL=C sort) \
  <(cd "$prefix/include/smr" && headers) ||
  fail "the installed headers differ from include/smr/ and the bindings' headers"
for header in $(cd "$prefix/include/smr" && headers); do
  echo "#include <smr/$header>" |
    "$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Wconversion -Werror -fsyntax-only \
      -I"$prefix/include" -x c++ - || fail "$header does not compile alone"
done

# The expected lines: the years and moisture_regime columns of the station rows.
"$prefix/bin/smr-batch" --quiet --stations - --format csv "$climate" 2>/dev/null |
  awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) column[$i] = i; next }
           { print $column["years"] "," $column["moisture_regime"] }' >"$work/expected"
[ "$(wc -l <"$work/expected")" -ge 2 ] || fail "smr-batch gave no station rows"

# The installed smr-batch takes its GIS module from the install's library
# folder, wherever the prefix is.
module=$(find "$prefix" -name smr-batch-gis.so)
[ -n "$module" ] || [ "$gis" = 0 ] || fail "the GIS module is not installed"
if [ "$gis" = 1 ]; then
  [ "$(dirname "$module")" = "$libdir/smr" ] || fail "the GIS module is not in $libdir/smr: $module"
  "$prefix/bin/smr-batch" --quiet --stations "$work/stations.gpkg" "$climate" ||
    fail "the installed smr-batch does not write a GeoPackage"
  [ -s "$work/stations.gpkg" ] || fail "the installed smr-batch wrote no GeoPackage"
fi

check_output() {
  local name=$1 program=$2
  "$program" "$climate" >"$work/$name.out" || fail "the $name consumer failed"
  diff "$work/expected" "$work/$name.out" || fail "the $name consumer differs from smr-batch"
}

# The package's version: a consumer of version 1 fails at configure, one of
# version 2 finds it; pkg-config says the same version, the project's.
version=$(sed -n 's/^project(smr VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || fail "no version in $source_dir/CMakeLists.txt"
version_check() {
  "$cmake" -S "$source_dir/tests/install/version" -B "$work/version-$1" -DSMR_WANTED="$1" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/version-$1.log" 2>&1
}
version_check 1 && fail "find_package(smr 1) found the installed smr 2"
grep -q "smrConfig.cmake, version: $version" "$work/version-1.log" ||
  { cat "$work/version-1.log" >&2; fail "find_package(smr 1) failed for another reason"; }
version_check 2 || { cat "$work/version-2.log" >&2; fail "find_package(smr 2) fails"; }
grep -q "smr $version found for 2" "$work/version-2.log" || fail "find_package(smr 2) found no $version"

# CMake: find_package(smr) from the prefix, not from anywhere else.
"$cmake" -S "$consumer" -B "$work/cmake-build" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/cmake.log" ||
  { cat "$work/cmake.log" >&2; fail "the consumer does not configure"; }
grep -qx "smr_DIR:PATH=$libdir/cmake/smr" "$work/cmake-build/CMakeCache.txt" ||
  fail "find_package(smr) did not find the installed package"
"$cmake" --build "$work/cmake-build" >"$work/build.log" ||
  { cat "$work/build.log" >&2; fail "the consumer does not build with CMake"; }
check_output cmake "$work/cmake-build/consumer"

# pkg-config, searching the prefix only.
export PKG_CONFIG_LIBDIR=$libdir/pkgconfig
pkg-config --exists smr || fail "pkg-config does not find smr"
[ "$(pkg-config --modversion smr)" = "$version" ] || fail "pkg-config gives another version of smr"
# shellcheck disable=SC2046  # the flags are meant to split
"$cxx" -std=c++20 -Wall -Wextra -Werror -o "$work/pkg-config-consumer" "$consumer/main.cc" \
  $(pkg-config --cflags --libs smr) || fail "the consumer does not build with pkg-config"
check_output pkg-config "$work/pkg-config-consumer"

# Every object of the archive links, so no part of the model is missing from it.
# shellcheck disable=SC2046
"$cxx" -std=c++20 -o "$work/whole-archive" "$consumer/main.cc" $(pkg-config --cflags smr) \
  -L"$libdir" -Wl,--whole-archive -lsmr -Wl,--no-whole-archive ||
  fail "libsmr.a does not link whole"
