#!/bin/bash
# The season history window driven with real key presses on an X server:
# Benzimidazole is selected, three seasons are run with File > Run / Continue and End, the scenario is
# saved, Analysis > Season History opens the window, and its context menu
# (the menu key) saves it as PNG through the file dialog. The PNG must show
# three points in three year columns, and equal what
# `sporavel --export-history` draws for the saved file at the same size.
# Usage: history_e2e_test.sh SPORAVEL
# Exit status 77 (skipped) when xvfb-run, xdotool or python3 is missing (scripts/deps.sh installs them).
set -euo pipefail
sporavel=$(realpath "$1")
source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup python3  # a runtime folder of its own: this instance is the first one

cat > drive.sh <<'DRIVE'
set -euo pipefail
source "$E2E_LIB"

"$SPORAVEL" --no-about > sporavel.out 2>&1 &
pid=$!
focus "^Sporavel"
log "main window shown"
keys alt+c s          # Fungicides > Select...: Benzimidazole instead of Dithiocarbamate
keys Down Down
keys Return
focus "^Sporavel"
keys alt+f r          # Run: year 1
keys End              # to the season's end
for year in 2 3; do
  focus "YEAR_$((year - 1))"
  keys alt+f c        # Continue
  # "Save last season?" and the question between seasons: No to both.
  for _ in 1 2; do
    if xdotool search --onlyvisible --name "^Sporavel$" >/dev/null 2>&1; then
      focus "^Sporavel$"; keys n
    fi
  done
  focus "YEAR_$year"
  keys End
done
log "three seasons run"
keys alt+f s          # Save As...
keys ctrl+a
xdotool type --delay 40 "$WORK/THREE.SSN"
keys Return
focus "THREE.SSN"
log "saved"
keys alt+a h          # Analysis > Season History...
focus "Season History - THREE.SSN"
log "history window shown"
keys Menu             # its context menu
keys s                # Save As PNG/SVG...
focus "Save"
keys ctrl+a
xdotool type --delay 40 "$WORK/history.png"
keys Return
for _ in $(seq 1 50); do [ -s "$WORK/history.png" ] && break; sleep 0.1; done
log "history saved"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
DRIVE

e2e_drive 150
[ -s history.png ] || { echo "no PNG was saved"; cat sporavel.out 2>/dev/null || true; exit 1; }

# The same picture from the saved file, without a window.
size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' history.png)
"$sporavel" --export-history headless.png --size "$size" THREE.SSN

cat > points.py <<'PY'
# Reads a PNG with the standard library alone and counts the year points: the
# solid squares of one colour (not white, black, grey or the profit bars').
import struct, sys, zlib

def read(path):
    data = open(path, "rb").read()
    pos, chunks = 8, []
    width = height = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    raw = zlib.decompress(b"".join(chunks))
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b, c = prev[x], prev[x - bpp] if x >= bpp else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return rows

rows = read(sys.argv[1])
if len(sys.argv) > 2 and read(sys.argv[2]) != rows:
    sys.exit("the window's PNG differs from --export-history's")
skip = {(255, 255, 255), (0, 0, 0), (232, 232, 232), (216, 216, 216), (70, 130, 180)}
points = []
for y in range(2, len(rows) - 2):
    for x in range(2, len(rows[0]) - 2):
        c = rows[y][x]
        if c in skip: continue
        if all(rows[y + dy][x + dx] == c for dy in range(-2, 3) for dx in range(-2, 3)):
            if not any(pc == c and abs(px - x) <= 8 and abs(py - y) <= 8 for px, py, pc in points):
                points.append((x, y, c))
columns = []
for x, _, _ in points:
    if not any(abs(x - cx) <= 8 for cx in columns): columns.append(x)
per_colour = {}
for _, _, c in points: per_colour[c] = per_colour.get(c, 0) + 1
print("points", len(points), "columns", len(columns), "per colour", per_colour)
if len(columns) != 3 or max(per_colour.values()) != 3:
    sys.exit("the history does not show three points in three years")
PY
python3 points.py history.png headless.png || exit 1
echo "1 passed, 0 failed"
