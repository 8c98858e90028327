#!/bin/bash
# sporavel's exports from the command line, as a script uses them: "-" for
# standard output (the same bytes as a file), the history of a season out of
# control, and the one-line refusals with status 2 that leave nothing behind.
# Usage: export_command_line_test.sh SPORAVEL SPORAVEL_BATCH
set -uo pipefail
sporavel=$(realpath "$1")
batch=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

passed=0 failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name"
  fi
}
# refused NAME EXPECTED-START ARGS...: status 2, one line on standard error
# starting so, nothing on standard output.
refused() {
  local start=$1 status
  shift
  "$sporavel" "$@" >out.txt 2>err.txt
  status=$?
  [ "$status" = 2 ] || { echo "status $status"; return 1; }
  [ ! -s out.txt ] || { echo "standard output: $(head -c 200 out.txt)"; return 1; }
  [ "$(wc -l <err.txt)" = 1 ] || { cat err.txt; return 1; }
  grep -q "^sporavel: $start" err.txt || { cat err.txt; return 1; }
}

"$batch" --years 5 --select 3 --save lost.ssn >/dev/null 2>&1
"$batch" --years 1 --to-day 20 --save mid.ssn >/dev/null

"$sporavel" --export-history - --format csv lost.ssn >piped.csv
check "the history CSV on standard output" test $? = 0
"$batch" --years 0 --history-csv - lost.ssn >batch.csv
check "is the batch runner's history of the file" cmp piped.csv batch.csv
check "with the season out of control" grep -q '^5,out_of_control,' piped.csv

"$sporavel" --export-history - --size 800x600 lost.ssn >piped.png
"$sporavel" --export-history file.png --size 800x600 lost.ssn
check "the history PNG on standard output is the file's" cmp piped.png file.png
"$sporavel" --export-history - --format svg lost.ssn >piped.svg
check "the history SVG on standard output" grep -q '<svg width="1600" height="1000"' piped.svg
"$sporavel" --export-chart - lost.ssn >chart.png
"$sporavel" --export-chart chart-file.png lost.ssn
check "the chart PNG on standard output is the file's" cmp chart.png chart-file.png

check "a file saved mid-season has no history" refused "mid.ssn holds no finished season" --export-history m.png mid.ssn
check "and writes no figure" test ! -e m.png
check "nor a table" refused "mid.ssn holds no finished season" --export-history - --format csv mid.ssn
check "two file operands are refused" refused "one file expected" --export-history h.png lost.ssn mid.ssn
check "a CSV has no size" refused "--size does not go with a CSV table" --export-history h.csv --size 800x600 lost.ssn
check "a size below the minimum" refused "bad --size 200x100" --export-chart c.png --size 200x100 lost.ssn
check "nothing was written by a refusal" test ! -e h.png -a ! -e h.csv -a ! -e c.png

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
