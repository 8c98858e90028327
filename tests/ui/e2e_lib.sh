# Shared by the tests that drive the desktop program with real key presses
# on an X server. A test script sources it for e2e_setup; the drive script it
# writes sources it again (as "$E2E_LIB") for log, focus and keys.

# Skips the test (status 77) unless xvfb-run, xdotool, xauth and the tools
# named are there; then works in a private folder that goes at the end, with
# a runtime folder of its own (so this instance is the first one).
e2e_setup() {
  local tool
  for tool in xvfb-run xdotool xauth "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  export E2E_LIB
  E2E_LIB=$(realpath "${BASH_SOURCE[0]}")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
  mkdir -m 700 runtime
  export XDG_RUNTIME_DIR="$work/runtime"
  export SPORAVEL_E2E_LOG="$work/keys.log"
  export WORK="$work"
}

# Runs drive.sh under Xvfb within `seconds` (with SPORAVEL set to the
# program), then prints its log; status 1 with the program's output when the
# key presses did not get through.
e2e_drive() {
  local seconds="$1" status=0
  SPORAVEL="$sporavel" timeout "$seconds" xvfb-run -a -s '-screen 0 1280x1024x24' bash drive.sh || status=$?
  cat keys.log 2>/dev/null || true
  if [ "$status" -ne 0 ]; then
    echo "the key presses did not get through (status $status)"
    cat sporavel.out 2>/dev/null || true
    exit 1
  fi
}

log() { echo "$*" >> "$SPORAVEL_E2E_LOG"; }
# Waits for a visible window whose title matches, and gives it the keyboard.
focus() {
  local id=""
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { log "no window named $1"; return 1; }
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  sleep 0.3
}
keys() { xdotool key --delay 120 "$@"; sleep 0.6; }
