#!/usr/bin/env bash
# install-summary.sh BUILD PREFIX: what `make install` put where, from the
# manifest that `cmake --install` leaves in BUILD; for a prefix whose Python
# package Debian's /usr/bin/python3 does not find, the PYTHONPATH to set.
set -euo pipefail
build=$1
prefix=$2
manifest=$build/install_manifest.txt
[ -r "$manifest" ] || { echo "smr install: $manifest is missing" >&2; exit 1; }

echo "smr install: into $prefix"
row() { printf '  %-9s %-14s %s\n' "$1" "$2" "$3"; }
python_dir=""
while read -r path; do
  case $path in
    */bin/*) row program "$(basename "$path")" "$path" ;;
    */smr-batch-gis.so) row module smr-batch-gis "$path" ;;
    */libsmr.a) row library libsmr.a "$path" ;;
    */include/smr/model.h) row headers smr/ "$(dirname "$path")" ;;
    */cmake/smr/smrConfig.cmake) row cmake smr "$(dirname "$path")" ;;
    */pkgconfig/smr.pc) row pkg-config smr "$path" ;;
    */smr/_core*.so) python_dir=$(dirname "$path"); row Python smr "$python_dir" ;;
  esac
done < "$manifest"
if [ -n "$python_dir" ]; then
  parent=$(dirname "$python_dir")
  if /usr/bin/python3 -c 'import sys; sys.exit(0 if sys.argv[1] in sys.path else 1)' "$parent"; then
    echo "Debian's /usr/bin/python3 finds the package: import smr"
  else
    echo "For Debian's /usr/bin/python3 to find the package: export PYTHONPATH=$parent"
  fi
fi
