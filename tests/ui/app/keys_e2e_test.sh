#!/bin/bash
# The desktop program driven with real key presses on an X server: a season
# from a saved file is run to its end with the report logged to disk and then
# saved with Save As; both files must equal what sporavel-batch writes for the
# same season. Then a file from a subfolder is opened, a number typed into the
# Inoculum dialog at once and the file saved with Save As as offered: the file
# in the subfolder holds exactly the typed number.
# Usage: keys_e2e_test.sh SPORAVEL SPORAVEL-BATCH IDLE-SEASON.SSN
# Exit status 77 (skipped) when xvfb-run or xdotool is missing.
set -euo pipefail
sporavel=$(realpath "$1")
batch=$(realpath "$2")
idle=$(realpath "$3")
source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup  # a runtime folder of its own: this instance is the first one
export SOURCE_DATE_EPOCH=1700000000    # the report's banner time

"$batch" --years 1 --to-day 20 --save start.SSN >/dev/null
cp start.SSN batch-start.SSN
"$batch" --years 1 --log expected.TXT --save expected.SSN batch-start.SSN >/dev/null

mkdir fields
cp "$idle" fields/plot7.ssn
cp fields/plot7.ssn plot7-before.ssn

cat > drive.sh <<'DRIVE'
set -euo pipefail
source "$E2E_LIB"

"$SPORAVEL" start.SSN > sporavel.out 2>&1 &
pid=$!
# The first instance shows the About box before the main window: OK closes it.
sleep 1.5
keys Return
focus "^Sporavel - START.SSN$"
log "main window shown"
keys alt+f l          # Log to Disk...: the proposed SPORAVEL.TXT
keys Return
focus "^Sporavel - START.SSN$"
keys End              # run the season to its end
keys alt+f s          # Save As...
keys ctrl+a
xdotool type --delay 60 out.SSN
keys Return
focus "^Sporavel - OUT.SSN $"
log "saved"
keys alt+f x          # Exit: nothing unsaved, no question
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then log "still running"; kill "$pid"; exit 1; fi
wait "$pid"

# A file named on the command line that is not there: the message box first,
# then STARTUP.SSN from the working folder.
cp start.SSN STARTUP.SSN
"$SPORAVEL" --no-about nowhere.SSN >> sporavel.out 2>&1 &
pid=$!
focus "^Sporavel$"
keys Return
focus "^Sporavel - STARTUP.SSN$"
log "fell back to STARTUP.SSN"
keys alt+f x
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then log "still running"; kill "$pid"; exit 1; fi
wait "$pid" || true

# A file from a subfolder: the typed inoculum, saved where the file is.
"$SPORAVEL" --no-about fields/plot7.ssn >> sporavel.out 2>&1 &
pid=$!
focus "^Sporavel - PLOT7.SSN$"
keys alt+g i          # Fungus > Inoculum...: typing replaces the shown 5000
xdotool type --delay 60 77
keys Return
focus "^Sporavel - PLOT7.SSN$"
keys alt+f s          # Save As..., accepted as offered
keys Return
keys alt+y            # Replace existing plot7.ssn? Yes
focus "^Sporavel - PLOT7.SSN $"
log "saved in the subfolder"
keys alt+f x
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then log "still running"; kill "$pid"; exit 1; fi
DRIVE

e2e_drive 120
cmp SPORAVEL.TXT expected.TXT || { echo "the report differs from sporavel-batch's"; diff <(tr -d '\r' < SPORAVEL.TXT) <(tr -d '\r' < expected.TXT) | head -20; exit 1; }
cmp out.SSN expected.SSN || { echo "the saved season differs from sporavel-batch's"; exit 1; }
cmp start.SSN batch-start.SSN || { echo "the opened file was changed"; exit 1; }
# The subfolder's file differs from before in one 8-byte number only, and it is 77.
[ ! -e PLOT7.SSN ] && [ ! -e plot7.ssn ] || { echo "Save As wrote into the start folder"; exit 1; }
diffs=$(cmp -l plot7-before.ssn fields/plot7.ssn | awk '{print $1 - 1}' || true)
[ -n "$diffs" ] || { echo "the typed inoculum was not saved"; exit 1; }
first=$(echo "$diffs" | head -1)
last=$(echo "$diffs" | tail -1)
[ $((last - first)) -lt 8 ] || { echo "Save As changed more than the inoculum (bytes $first..$last)"; exit 1; }
found=no
for start in $(seq $((last - 7)) "$first"); do
  [ "$start" -ge 0 ] || continue
  value=$(od -An -tfD -j "$start" -N8 fields/plot7.ssn | tr -d ' ')
  [ "$value" = 77 ] && found=yes
done
[ "$found" = yes ] || { echo "the saved inoculum is not 77"; exit 1; }
echo "2 passed, 0 failed"
