#!/bin/sh
# Checks the desktop entry with desktop-file-validate: any error, warning or
# hint it prints, or a non-zero exit status, fails the test.
# Usage: desktop_file_test.sh PATH/TO/sporavel.desktop
set -u

if [ "$#" -ne 1 ]; then
    echo "usage: $0 DESKTOP-FILE" >&2
    exit 2
fi
file=$1
if [ ! -r "$file" ]; then
    echo "FAIL: cannot read $file" >&2
    exit 1
fi
if ! command -v desktop-file-validate >/dev/null 2>&1; then
    echo "FAIL: desktop-file-validate not found (Debian package desktop-file-utils)" >&2
    exit 1
fi

output=$(desktop-file-validate "$file" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$output" ]; then
    [ -n "$output" ] && printf '%s\n' "$output" >&2
    echo "FAIL: $file does not validate cleanly (exit status $status)" >&2
    exit 1
fi
echo "PASS: $file validates cleanly"
exit 0
