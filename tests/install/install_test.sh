#!/bin/bash
# Installs Sporavel into a temporary prefix and checks the tree as a desktop,
# a software centre and man see it: the programs run from there, the desktop
# entry, AppStream metainfo, MIME type and man pages pass their validators,
# a saved season file is recognised and opened with Sporavel, the icons
# have the sizes their folders name and the example scenarios are there.
#
#   install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
share=$prefix/share
type=application/x-sporavel-season

# Qt programs need a platform even for --help.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi

passed=0 failed=0
# check NAME COMMAND...: the command must succeed; its output is shown otherwise.
check() {
  local name=$1 out
  shift
  if out=$("$@" 2>&1); then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name"
    [ -n "$out" ] && printf '%s\n' "$out" | sed 's/^/       /'
  fi
}
# silent COMMAND...: succeeds when the command succeeds and prints nothing.
silent() {
  local out
  out=$("$@" 2>&1) || { printf '%s\n' "$out"; return 1; }
  [ -z "$out" ] || { printf '%s\n' "$out"; return 1; }
}
# same WHAT EXPECTED ACTUAL
same() {
  [ "$2" = "$3" ] || { echo "$1: expected '$2', got '$3'"; return 1; }
}
xpath() { xmllint --xpath "$1" "$2" 2>/dev/null; }

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool (bash scripts/deps.sh test installs it)"; exit 1; }
  done
}
need cmake desktop-file-validate appstreamcli xmllint groff gio update-mime-database od

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "cmake --install failed"
  exit 1
fi

# --- the programs ---------------------------------------------------------
for program in sporavel sporavel-batch; do
  check "$program installed and executable" test -f "$prefix/bin/$program" -a -x "$prefix/bin/$program"
  check "installed $program --help runs" "$prefix/bin/$program" --help
done
check "installed sporavel-batch saves a season" "$prefix/bin/sporavel-batch" --to-day 10 --save "$work/season.ssn"

# --- desktop entry --------------------------------------------------------
desktop=$share/applications/sporavel.desktop
check "desktop-file-validate has nothing to say" silent desktop-file-validate "$desktop"
entry() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
check "desktop entry starts an installed program" test -x "$prefix/bin/$(entry Exec | cut -d' ' -f1)"
check "desktop entry names the installed icon" \
  test -f "$share/icons/hicolor/scalable/apps/$(entry Icon).svg"
check "desktop entry handles saved season files" same MimeType "$type;" "$(entry MimeType)"

# --- AppStream metainfo ---------------------------------------------------
metainfo_files=("$share"/metainfo/*.metainfo.xml)
metainfo=${metainfo_files[0]}
component=$(xpath 'string(/component/id)' "$metainfo")
validate_metainfo() {
  local out rc
  out=$(appstreamcli validate --no-net "$metainfo" 2>&1)
  rc=$?
  printf '%s\n' "$out"
  [ $rc -eq 0 ] && ! grep -qE '^[WE]:' <<<"$out"
}
check "appstreamcli validate --no-net passes without warnings" validate_metainfo
check "one metainfo file, named after its component id" \
  same "metainfo" "$share/metainfo/$component.metainfo.xml" "${metainfo_files[*]}"
check "metainfo launches the installed desktop entry" \
  test -f "$share/applications/$(xpath 'string(/component/launchable[@type="desktop-id"])' "$metainfo")"
provides_installed() {
  local binaries
  binaries=$(xpath '/component/provides/binary/text()' "$metainfo") || return 1
  same "provided binaries" "sporavel sporavel-batch" "$(echo $binaries)"
  for b in $binaries; do test -x "$prefix/bin/$b" || { echo "$b not installed"; return 1; }; done
}
check "metainfo provides both installed programs" provides_installed
check "metainfo provides the saved season type" \
  same mediatype "$type" "$(xpath 'string(/component/provides/mediatype)' "$metainfo")"

check "metainfo names the MIT licence" same project_license MIT "$(xpath 'string(/component/project_license)' "$metainfo")"
check "the licence is installed as it is in the sources" cmp "$src/LICENSE" "$share/doc/sporavel/LICENSE"

# --- MIME type ------------------------------------------------------------
mime=$share/mime/packages/sporavel.xml
check "xmllint accepts the MIME file" xmllint --noout "$mime"
magic=$(xpath 'string(//*[local-name()="match"]/@value)' "$mime")
signature=$(sed -n 's/.*kSignature\[\] = "\(.*\)";.*/\1/p' "$src/src/storage/season_file.h")
check "MIME magic is the saved file's 32-byte signature" same signature "$signature" "$magic"
check "a saved season file starts with the MIME magic" same "first bytes" "$magic" "$(head -c 32 "$work/season.ssn")"
check "install refreshed the MIME database" grep -qx "50:$type:\*.ssn" "$share/mime/globs2"

# What a GLib desktop (GNOME, Xfce, the file chooser) makes of the files.
desktop_env() {
  env PATH="$prefix/bin:$PATH" XDG_DATA_DIRS="$share:/usr/share" XDG_DATA_HOME="$work/home/data" \
    XDG_CONFIG_HOME="$work/home/config" GIO_USE_VFS=local "$@"
}
content_type() {
  desktop_env gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
cp "$work/season.ssn" "$work/UPPER.SSN"
cp "$work/season.ssn" "$work/no-extension"
{ printf 'SPORAVEL SAVED SEASON'; head -c 100 /dev/zero; } >"$work/short-signature"
check "a .ssn file is a saved season" same "$work/season.ssn" "$type" "$(content_type "$work/season.ssn")"
check "a .SSN file is a saved season" same "$work/UPPER.SSN" "$type" "$(content_type "$work/UPPER.SSN")"
check "a saved season without extension is known by its signature" \
  same "$work/no-extension" "$type" "$(content_type "$work/no-extension")"
not_season() { [ "$(content_type "$1")" != "$type" ] || { echo "$1 taken for a saved season"; return 1; }; }
check "a file without the full signature is not a saved season" not_season "$work/short-signature"
opens_with() {
  local out
  out=$(desktop_env gio mime "$type") || { echo "$out"; return 1; }
  grep -q '^Default application for .*: sporavel.desktop$' <<<"$out" || { echo "$out"; return 1; }
}
check "the desktop opens saved season files with Sporavel" opens_with

# --- man pages ------------------------------------------------------------
for program in sporavel sporavel-batch; do
  page=$share/man/man1/$program.1
  check "man page of $program formats without warnings" silent groff -man -Tutf8 -ww -z "$page"
  name_line() {
    local line
    line=$(sed -n '/^\.SH NAME/{n;p;q}' "$page" | sed 's/\\-/-/g')
    [[ $line == "$program - "* ]] || { echo "NAME line: $line"; return 1; }
  }
  check "man page of $program has a NAME line for whatis" name_line
  options_documented() {
    local missing=() text
    # the tags of the page's option list: the line after each .TP
    text=$(awk 'previous == ".TP" { print } { previous = $0 }' "$page" | sed 's/\\-/-/g')
    for option in $("$prefix/bin/$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
      grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$text" || missing+=("$option")
    done
    [ ${#missing[@]} -eq 0 ] || { echo "not in the man page: ${missing[*]}"; return 1; }
  }
  check "man page of $program describes every option of --help" options_documented
done

# --- icons ----------------------------------------------------------------
icons=$share/icons/hicolor
check "scalable icon is well-formed SVG" xmllint --noout "$icons/scalable/apps/sporavel.svg"
png_size() {  # width x height from the PNG header
  local b
  read -ra b < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}
for size in 16 32 48 64 128 256; do
  png=$icons/${size}x${size}/apps/sporavel.png
  check "${size}x${size} icon present and of that size" same "$png" "${size}x${size}" "$(png_size "$png" 2>&1)"
done

# --- example scenarios ----------------------------------------------------
examples=$share/sporavel/examples
ls_examples() { (cd "$1" && ls -1 -- *.SSN README.md 2>/dev/null); }
examples_installed() {
  local file
  same "examples" "$(ls_examples "$src/examples")" "$(ls_examples "$examples")" || return 1
  [ "$(ls_examples "$examples" | grep -c '\.SSN$')" -ge 5 ] || { echo "fewer than five examples"; return 1; }
  for file in $(ls_examples "$src/examples"); do cmp "$src/examples/$file" "$examples/$file" || return 1; done
}
check "the example scenarios and their README are installed in share/sporavel/examples" examples_installed
examples_run() {
  local file out
  for file in "$examples"/*.SSN; do
    out=$("$prefix/bin/sporavel-batch" --years 1 "$file" 2>&1) || { echo "$file: $out"; return 1; }
    [[ $out == "Year 1: "* ]] || { echo "$file: $out"; return 1; }
  done
}
check "every installed example runs its first season" examples_run
check "an installed example is a saved season" \
  same "$examples/ALONE.SSN" "$type" "$(content_type "$examples/ALONE.SSN")"

# --- the Python package (when the build has it) ---------------------------
if compgen -G "$build/python/sporavel/_core*.so" >/dev/null; then
  python=/usr/bin/python3
  [ -x "$python" ] || python=python3
  package_dir() { find "$1" -path '*-packages/sporavel/__init__.py' -printf '%h\n' | head -n 1; }
  python_package() {
    local dir out
    dir=$(package_dir "$prefix/lib")
    [ -n "$dir" ] || { echo "no sporavel package under $prefix/lib"; return 1; }
    out=$(cd "$work" && env -u SPORAVEL_EXAMPLES_DIR PYTHONPATH="$(dirname "$dir")" "$python" -c '
import sporavel
print(sporavel.__file__)
print(sporavel.examples())
print(sporavel.example("MIXTURE").run(years=1).seasons[0]["year"])' 2>&1) || { echo "$out"; return 1; }
    same "python import" "$dir/__init__.py
['ALONE', 'ALTERNAT', 'DOUBLE', 'FITNESS', 'LOWDOSE', 'MIXTURE']
1" "$out"
  }
  check "the installed Python package imports and opens the installed examples" python_package
fi

# --- staged installs ------------------------------------------------------
staged() {
  DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/stage.log" 2>&1 || { cat "$work/stage.log"; return 1; }
  test -f "$work/stage/usr/share/mime/packages/sporavel.xml" || { echo "MIME file not staged"; return 1; }
  ! test -e "$work/stage/usr/share/mime/mime.cache" || { echo "staged install built a MIME cache"; return 1; }
  if compgen -G "$build/python/sporavel/_core*.so" >/dev/null; then
    compgen -G "$work/stage/usr/lib/python3*/dist-packages/sporavel/_core*.so" >/dev/null ||
      { echo "Python package not staged where Debian's python3 reads /usr"; return 1; }
  fi
}
check "a DESTDIR install stages the files and leaves the databases to the system" staged

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
