#!/bin/bash
# The strategies window driven with real key presses on an X server:
# Analysis > Compare Strategies opens the set-up, the keyboard picks the
# dose of Dithiocarbamate (0.5, 1) and the latent period (8, 10, 12) over
# three seasons, Start runs the sweep, and Export CSV writes it through the
# file dialog. The file must equal `sporavel-batch --sweep-csv` of the same sweep.
# Usage: strategies_e2e_test.sh SPORAVEL SPORAVEL_BATCH
# Exit status 77 (skipped) when xvfb-run or xdotool is missing.
set -euo pipefail
sporavel=$(realpath "$1")
batch=$(realpath "$2")
source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup  # a runtime folder of its own: this instance is the first one

cat > drive.sh <<'DRIVE'
set -euo pipefail
source "$E2E_LIB"
typed() { xdotool type --delay 60 "$1"; sleep 0.4; }

"$SPORAVEL" --no-about > sporavel.out 2>&1 &
pid=$!
focus "^Sporavel"
log "main window shown"
keys alt+a s                 # Analysis > Compare Strategies...
focus "Compare Strategies - Set Up"
log "set-up shown"
# Parameter 1 starts on the dose of the first sprayed fungicide (Dithiocarbamate).
keys Tab ctrl+a
typed "0.5, 1"
keys Tab                     # Parameter 2: found by typing a part of its name
typed "latent per"
keys Return                  # chooses it and moves on to its values (does not start)
keys ctrl+a
typed "8 to 12 in 3 steps"
keys alt+n ctrl+a            # Seasons per combination
typed "3"
keys Return                  # Start
focus "^Compare Strategies - rows swept from"
for _ in $(seq 1 60); do
  # Export CSV is enabled once the sweep is done; Alt+X does nothing before.
  keys alt+x
  if xdotool search --onlyvisible --name "Export" >/dev/null 2>&1; then break; fi
done
focus "Export"
log "export dialog shown"
keys ctrl+a
typed "$WORK/window.csv"
keys Return
for _ in $(seq 1 50); do [ -s "$WORK/window.csv" ] && break; sleep 0.1; done
log "exported"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
DRIVE

e2e_drive 180
[ -s window.csv ] || { echo "no CSV was exported"; cat sporavel.out 2>/dev/null || true; exit 1; }

"$batch" --years 3 --vary "dose1=0.5,1" --vary "latentPeriod=8 to 12 in 3 steps" --until 1:50 \
  --sweep-csv batch.csv > /dev/null
if ! cmp window.csv batch.csv; then
  diff window.csv batch.csv || true
  echo "the exported CSV differs from sporavel-batch --sweep-csv"; exit 1
fi
echo "1 passed, 0 failed"
