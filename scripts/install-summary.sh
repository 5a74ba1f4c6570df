#!/usr/bin/env bash
# install-summary.sh BUILD PREFIX: what `make install` put where, from the
# manifest that `cmake --install` leaves in BUILD; for a prefix whose Python
# package Debian's /usr/bin/python3 does not find, the PYTHONPATH to set, and
# for one whose R package Debian's R does not find, the R_LIBS.
set -euo pipefail
build=$1
prefix=$2
manifest=$build/install_manifest.txt
[ -r "$manifest" ] || { echo "smr install: $manifest is missing" >&2; exit 1; }

echo "smr install: into $prefix"
rows=()
row() { rows+=("$(printf '%s  %-10s %-14s %s' "$1" "$2" "$3" "$4")"); }
python_dir=""
r_library=""
# The manifest's last line has no line end.
while read -r path || [ -n "$path" ]; do
  case $path in
    */bin/*) row 1 program "$(basename "$path")" "$path" ;;
    */smr-batch-gis.so) row 2 module smr-batch-gis "$path" ;;
    */smr/_core*.so) python_dir=$(dirname "$path"); row 3 Python smr "$python_dir" ;;
    */site-library/smr/DESCRIPTION)
      r_library=$(dirname "$(dirname "$path")")
      row 4 R smr "$r_library/smr" ;;
    */libsmr.a) row 5 library libsmr.a "$path" ;;
    */include/smr/model.h) row 6 headers smr/ "$(dirname "$path")" ;;
    */cmake/smr/smrConfig.cmake) row 7 cmake smr "$(dirname "$path")" ;;
    */pkgconfig/smr.pc) row 8 pkg-config smr "$path" ;;
  esac
done < "$manifest"
printf '%s\n' "${rows[@]}" | sort -s -k1,1n | cut -c4- | sed 's/^/  /'
if [ -n "$python_dir" ]; then
  parent=$(dirname "$python_dir")
  if /usr/bin/python3 -c 'import sys; sys.exit(0 if sys.argv[1] in sys.path else 1)' "$parent"; then
    echo "Debian's /usr/bin/python3 finds the package: import smr"
  else
    echo "For Debian's /usr/bin/python3 to find the package: export PYTHONPATH=$parent"
  fi
fi
if [ -n "$r_library" ]; then
  if /usr/bin/Rscript -e 'quit(status = if (normalizePath(commandArgs(TRUE)) %in% normalizePath(.libPaths())) 0 else 1)' \
    "$r_library" >/dev/null 2>&1; then
    echo "Debian's R finds the package: library(smr)"
  else
    echo "For Debian's R to find the package: export R_LIBS=$r_library"
  fi
fi
