#!/usr/bin/env bash
# Runs the classic program on the bundled example with a scripted dialogue in
# a scratch run folder, then shows the console, each answer after its
# question as a terminal echoes it, and the printed report; ends with the
# paths of the built programs.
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
answers=('12/22/26' 'Y' 'climate.dat' 'results.out' 'Y' 'Y')
printf '%s\n' "${answers[@]}" > dialogue.txt
status=0
"$smr" < dialogue.txt > console.txt || status=$?

# The number of leading bytes that two files share.
shared() {
  local said
  said=$(cmp "$1" "$2" 2>&1) && { wc -c < "$1"; return; }
  case $said in
    *"differ: byte "*) said=${said#*differ: byte }; echo $((${said%%,*} - 1)) ;;
    *"after byte "*) said=${said#*after byte }; echo "${said%%,*}" ;;
    *) echo 0 ;;  # an empty file
  esac
}

# Where smr waited for each answer: where a run given only the answers before
# it (which ends at that question) stops agreeing with the whole run. Those
# runs go in a folder of their own, so that the run's files stay as they are.
mkdir .partial
cp climate.dat .partial/
waits=()
for k in "${!answers[@]}"; do
  (cd .partial && head -n "$k" ../dialogue.txt | "$smr" > console.txt 2>/dev/null) || true
  waits+=("$(shared .partial/console.txt console.txt)")
done
rm -rf .partial

echo "=== console (as the user sees it, the answers typed after the questions) ==="
{
  from=0
  for k in "${!answers[@]}"; do
    tail -c +$((from + 1)) console.txt | head -c $((waits[k] - from))
    printf '%s\n' "${answers[k]}"
    from=${waits[k]}
  done
  tail -c +$((from + 1)) console.txt
} | tr -d '\r'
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
echo "The programs built:"
for program in smr batch/smr-batch; do
  if [ -x "$root/$build/$program" ]; then echo "  $root/$build/$program"; fi
done
exit $status
