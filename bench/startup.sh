#!/bin/bash
# Start-up time of the desktop program: from the command to the shown main
# window (About box skipped), on the built-in defaults, RUNS times (default 10).
# Prints each run's wall time and the program's own figure, then the median.
set -euo pipefail
program=$(realpath "${1:-build/src/sporavel}")
runs=${RUNS:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
times=()
for i in $(seq 1 "$runs"); do
  start=$(date +%s%N)
  out=$("$program" --check-startup 2>/dev/null)
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "run $i: ${ms} ms wall; $out"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "median start-up: ${median} ms (target 500 ms)"
