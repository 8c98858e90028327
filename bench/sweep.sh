#!/bin/bash
# Times a 2,000-combination sweep of 5-season default-length runs with two
# sprayed fungicides and prints the seasons simulated per second.
# Usage: bench/sweep.sh [path to sporavel-batch] [jobs]
set -euo pipefail
batch=${1:-build/src/sporavel-batch}
jobs=${2:-$(nproc)}
doses3=$(seq -s, 0.05 0.05 2.00)      # 40 values
doses1=$(seq -s, 0.2 0.2 10.0)        # 50 values
out=$(mktemp)
trap 'rm -f "$out"' EXIT
best=""
for run in 1 2 3; do
  start=$(date +%s.%N)
  "$batch" --years 5 --select 1,3 --vary "dose3=$doses3" --vary "dose1=$doses1" --jobs "$jobs" --sweep-csv "$out" 2>/dev/null
  end=$(date +%s.%N)
  combos=$(($(wc -l < "$out") - 1))
  seasons=$(awk -F, 'NR > 1 { s += $4 } END { print s }' "$out")
  rate=$(awk -v s="$seasons" -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", s / (b - a) }')
  secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  echo "run $run: $combos combinations, $seasons seasons in $secs s with $jobs jobs: $rate seasons/s"
done
