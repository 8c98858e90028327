#!/bin/bash
# Times a 1,000-combination sweep of 10-season default-length runs with two
# sprayed fungicides through sporavel-batch, three runs for each number of
# jobs, and prints the seasons simulated per second of the best run of each
# and how many times the first number of jobs the others reach (on two cores,
# jobs 2 against jobs 1 should come to 1.8 or more).
# Usage: bench/sweep.sh [path to sporavel-batch] [jobs ...]   (jobs: 1 2 by default)
set -euo pipefail
batch=${1:-build/src/sporavel-batch}
shift || true
jobsList=("$@")
[ ${#jobsList[@]} -gt 0 ] || jobsList=(1 2)
doses3=$(seq -s, 0.05 0.05 2.00)      # 40 values
doses1=$(seq -s, 0.4 0.4 10.0)        # 25 values
out=$(mktemp)
trap 'rm -f "$out"' EXIT
first=""
for jobs in "${jobsList[@]}"; do
  best=0
  for run in 1 2 3; do
    start=$(date +%s.%N)
    "$batch" --years 10 --select 1,3 --vary "dose3=$doses3" --vary "dose1=$doses1" --jobs "$jobs" --sweep-csv "$out" 2>/dev/null
    end=$(date +%s.%N)
    combos=$(($(wc -l < "$out") - 1))
    seasons=$(awk -F, 'NR > 1 { s += $4 } END { print s }' "$out")
    rate=$(awk -v s="$seasons" -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", s / (b - a) }')
    secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    echo "run $run: $combos combinations, $seasons seasons in $secs s with $jobs jobs: $rate seasons/s"
    [ "$rate" -gt "$best" ] && best=$rate
  done
  echo "best with $jobs jobs: $best seasons/s"
  if [ -z "$first" ]; then
    first=$best
    firstJobs=$jobs
  else
    awk -v a="$best" -v b="$first" -v j="$jobs" -v f="$firstJobs" \
      'BEGIN { printf "jobs %s against jobs %s: %.2f times the seasons per second\n", j, f, a / b }'
  fi
done
