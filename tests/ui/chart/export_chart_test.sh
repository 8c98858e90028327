#!/bin/bash
# The headless figure: `sporavel --export-chart` with no display at all and
# no platform chosen by the caller. Usage: export_chart_test.sh SPORAVEL SPORAVEL-BATCH
set -euo pipefail
sporavel=$(realpath "$1")
batch=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
passed=0
fail() { echo "FAILED: $*"; echo "$passed passed, 1 failed"; exit 1; }

"$batch" --years 2 --select 3,1 --save finished.SSN >/dev/null
"$batch" --years 1 --to-day 30 --save running.SSN >/dev/null
for input in finished.SSN running.SSN; do
  "$sporavel" --export-chart "$input.svg" "$input" 2>err.txt || fail "svg of $input: $(cat err.txt)"
  [ ! -s err.txt ] || fail "svg of $input wrote to stderr: $(cat err.txt)"
  grep -q '<svg' "$input.svg" || fail "$input.svg is no SVG"
  # The page has the figure's size in pixels, as the PNG of the same size.
  grep -q '<svg width="1600" height="1000"' "$input.svg" || fail "$input.svg is not 1600x1000 pixels: $(grep -m1 '<svg' "$input.svg")"
  if command -v xmllint >/dev/null; then xmllint --noout "$input.svg" || fail "$input.svg is not well-formed"; fi
  "$sporavel" --export-chart "$input.png" --size 800x500 "$input" || fail "png of $input"
  [ "$(head -c 8 "$input.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$input.png is no PNG"
  passed=$((passed + 1))
done

# A bad file or option: status 2 and one line saying why.
check_refusal() {
  local status=0
  "$sporavel" "$@" 2>err.txt >/dev/null || status=$?
  [ "$status" -eq 2 ] || fail "status $status for $*"
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "not one line for $*: $(cat err.txt)"
}
printf 'not a season' > notes.txt
check_refusal --export-chart x.png notes.txt
check_refusal --export-chart x.png missing.SSN
check_refusal --export-chart x.gif finished.SSN
check_refusal --export-chart x.png --size 0x10 finished.SSN
check_refusal --export-chart x.png
check_refusal --export-chart x.png --bogus finished.SSN
check_refusal finished.SSN --size
[ ! -e x.png ] || fail "a refused export wrote a file"
passed=$((passed + 1))
"$sporavel" --help | grep -q -- '--export-chart' || fail "--help does not list --export-chart"
version=$("$sporavel" --version 2>err.txt) || fail "--version: status $?"
[[ $version =~ ^sporavel\ [0-9]+(\.[0-9]+)+$ ]] || fail "--version says: $version"
[ ! -s err.txt ] || fail "--version wrote to stderr: $(cat err.txt)"
echo "$((passed + 1)) passed, 0 failed"
