#!/usr/bin/env bash
# R CMD check --no-manual of the R package's tarball against the staged
# install of the build (SMR_PREFIX), its tests included. Fails on any
# WARNING or ERROR, and on any NOTE: none is expected.
#
#   r_package_check.sh TARBALL WORK_DIR
set -euo pipefail
tarball=$1
work=$2

rm -rf "$work"
mkdir -p "$work"
cd "$work"
# Offline, R cannot ask a time server whether the files' dates lie ahead.
export _R_CHECK_SYSTEM_CLOCK_=FALSE
status=0
R CMD check --no-manual -o "$work" "$tarball" >"$work/check.out" 2>&1 || status=$?
log=$work/smr.Rcheck/00check.log
if [ ! -f "$log" ]; then
  cat "$work/check.out"
  echo "r_package_check: R CMD check left no log (status $status)" >&2
  exit 1
fi
cat "$log"
summary=$(grep '^Status: ' "$log" || true)
if [ $status -ne 0 ] || echo "$summary" | grep -Eq 'WARNING|ERROR'; then
  for failed in "$work"/smr.Rcheck/tests/*.Rout.fail; do
    [ -e "$failed" ] && tail -n 40 "$failed"
  done
  echo "r_package_check: R CMD check: ${summary:-status $status}" >&2
  exit 1
fi
notes=$(grep -E '^\* checking .* NOTE$' "$log" || true)
if [ -n "$notes" ]; then
  echo "r_package_check: NOTEs:" >&2
  echo "$notes" >&2
  exit 1
fi
echo "r_package_check: ${summary}"
