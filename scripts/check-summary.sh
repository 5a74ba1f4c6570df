#!/usr/bin/env bash
# check-summary.sh BUILD: the last line of `make check`, naming what was
# tested and what was left out, and by which name (from BUILD/smr-build.txt,
# which the configure writes, and SMR_SETUP_EXTRA).
set -euo pipefail
record=$1/smr-build.txt
[ -r "$record" ] || { echo "smr check: $record is missing: was $1 configured?" >&2; exit 1; }

tested=()
left=()
gis=""
while IFS=$'\t' read -r token status detail; do
  case $token in
    tests | benchmarks) name=$token ;;
    "import smr") name=Python ;;
    "library(smr)") name=R ;;
    *) name=$token ;;
  esac
  case $status in
    built)
      case $token in
        smr-batch-gis) gis=" (GIS)" ;;
        tests | benchmarks) ;;
        *) tested+=("$name") ;;
      esac ;;
    off) left+=("$name (by $detail)") ;;
    missing) left+=("$name (missing $detail)") ;;
    *) left+=("$name ($detail)") ;;
  esac
done < "$record"
for i in "${!tested[@]}"; do
  [ "${tested[i]}" = smr-batch ] && tested[i]="smr-batch$gis"
done
if [ "${SMR_SETUP_EXTRA:-1}" = 0 ]; then
  left+=("the test extras: the clang build, the browser test and the QGIS test where their packages are missing (by SMR_SETUP_EXTRA=0)")
fi
summary=$(IFS=,; echo "${tested[*]}" | sed 's/,/, /g')
if [ ${#left[@]} -eq 0 ]; then
  echo "smr check: tested $summary; left out: none"
else
  echo "smr check: tested $summary; left out: $(IFS=';'; echo "${left[*]}" | sed 's/;/; /g')"
fi
