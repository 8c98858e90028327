#!/bin/bash
# Keeps the source tree in layers, read from the #include lines of src/:
# - the core (model, engine, report, storage) includes no Qt and nothing of
#   the batch runner or the desktop program;
# - only the application (ui/app) includes a header of ui/app;
# - ui/common, which every window uses, includes only itself and the core;
# - no folder includes a header of a folder that includes it back, directly
#   or through others;
# - every folder has a README.md saying what it holds and may use.
# Prints each breach and exits 1; exits 0 when the layers hold.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
cd "$src"

folder() {  # the layer folder of a path below src/: ui/<name>, else <name>
    case "$1" in
        ui/*) echo "$1" | cut -d/ -f1-2 ;;
        *) echo "$1" | cut -d/ -f1 ;;
    esac
}

status=0
breach() { echo "layers: $*"; status=1; }
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

while IFS= read -r file; do
    from=$(folder "$file")
    while IFS= read -r line; do
        case "$line" in
            '#include "'*)
                target=${line#\#include \"}
                target=${target%%\"*}
                [ -e "$target" ] || continue  # a header beside the file or a generated one
                to=$(folder "$target")
                [ "$from" = "$to" ] && continue
                echo "$from $to" >>"$edges"
                case "$from" in
                    model|engine|report|storage)
                        case "$to" in model|engine|report|storage) ;; *) breach "$file includes $target: the core includes only the core" ;; esac ;;
                esac
                if [ "$to" = ui/app ]; then breach "$file includes $target: only the application includes ui/app"; fi
                if [ "$from" = ui/common ]; then
                    case "$to" in model|engine|report|storage) ;; *) breach "$file includes $target: ui/common includes only itself and the core" ;; esac
                fi
                ;;
            '#include <Q'*)
                case "$from" in model|engine|report|storage|batch) breach "$file includes ${line#\#include }: no Qt outside the desktop program" ;; esac
                ;;
        esac
    done <"$file"
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort)

while IFS= read -r dir; do
    [ -f "$dir/README.md" ] || breach "${dir#./} has no README.md"
done < <(find . -type d)

# A loop among folders: tsort names the folders on it.
if ! sort -u "$edges" | tsort >/dev/null 2>"$edges.err"; then
    breach "folders include each other in a loop:"
    grep -v 'input contains a loop' "$edges.err" | sed 's/^tsort: /  /'
fi
rm -f "$edges.err"
exit $status
