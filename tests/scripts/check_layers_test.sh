#!/bin/bash
# The layering check passes on the real tree and catches each kind of breach
# in a small made-up tree.
set -uo pipefail
check="$1"
src="$2"
fail=0
bash "$check" "$src" || { echo "FAIL: the real tree breaks its layers"; fail=1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
make_tree() {
    rm -rf "$tmp/src"
    mkdir -p "$tmp/src"/{model,engine,ui/common,ui/chart,ui/dialogs,ui/app}
    echo '#include "model/a.h"' >"$tmp/src/engine/e.h"
    echo '' >"$tmp/src/model/a.h"
    echo '#include "model/a.h"' >"$tmp/src/ui/common/c.h"
    echo '#include "ui/common/c.h"' >"$tmp/src/ui/dialogs/d.h"
    echo '#include "ui/dialogs/d.h"' >"$tmp/src/ui/chart/k.h"
    printf '#include "ui/chart/k.h"\n#include "ui/dialogs/d.h"\n' >"$tmp/src/ui/app/m.h"
    find "$tmp/src" -type d -exec touch {}/README.md \;
}
expect_breach() {  # name, file, line to add
    make_tree
    echo "$3" >>"$tmp/src/$2"
    if bash "$check" "$tmp/src" >/dev/null; then echo "FAIL: $1 not caught"; fail=1; fi
}
make_tree
bash "$check" "$tmp/src" >/dev/null || { echo "FAIL: a clean made-up tree is refused"; fail=1; }
expect_breach "a window including the application" ui/chart/k.h '#include "ui/app/m.h"'
expect_breach "two windows including each other" ui/dialogs/d.h '#include "ui/chart/k.h"'
expect_breach "a loop through the core" model/a.h '#include "engine/e.h"'
expect_breach "the shared pieces including a window" ui/common/c.h '#include "ui/dialogs/d.h"'
expect_breach "Qt in the core" model/a.h '#include <QString>'
expect_breach "the desktop program in the core" model/a.h '#include "ui/common/c.h"'
make_tree
rm "$tmp/src/ui/chart/README.md"
if bash "$check" "$tmp/src" >/dev/null; then echo "FAIL: a folder without its README not caught"; fail=1; fi
[ $fail = 0 ] && echo "layers: all checks passed"
exit $fail
