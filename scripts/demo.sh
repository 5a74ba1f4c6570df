#!/usr/bin/env bash
# Runs the classic program on the bundled example with a scripted dialogue in
# a scratch run folder, then shows the console and the printed report.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
smr="$root/$build/smr"
dir="$root/run-demo"
rm -rf "$dir"
mkdir -p "$dir"
cp "$root/examples/climate.dat" "$dir/"
cd "$dir"

# Date, keep the constants, input file, output file, calendars, explanations.
printf '12/22/26\nY\nclimate.dat\nresults.out\nY\nY\n' > dialogue.txt
status=0
"$smr" < dialogue.txt > console.txt || status=$?

echo "=== console (as the user sees it) ==="
tr -d '\r' < console.txt
echo
echo "=== printed report (LPT1, carriage control shown as line and page breaks) ==="
"$root/scripts/lpt-to-text.sh" LPT1
echo
echo "The run folder is $dir:"
echo "  LPT1         the printed report, byte for byte as sent to the printer"
echo "  STORE.SCR    the year summary scratch records of the last station"
echo "  DIRAM.SCR    the calendar scratch records of the last station"
echo "  results.out  the output data file named in the dialogue (always empty)"
echo "  console.txt  the console bytes; dialogue.txt the answers typed"
echo "smr exit status: $status"
exit $status
