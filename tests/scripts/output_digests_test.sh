#!/bin/bash
# Every front end writes the same bytes as the digests in
# tests/data/output-digests.txt say (see scripts/output-digests.sh). A change
# meant to alter an output refreshes that file and says why in its commit.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build="$1"
if diff -u "$top/tests/data/output-digests.txt" <(bash "$top/scripts/output-digests.sh" "$build"); then
    echo "every output is byte-identical to the recorded digests"
else
    echo "FAIL: an output differs from tests/data/output-digests.txt (lines above)"
    exit 1
fi
