#!/bin/bash
# Prints a digest of every file the front ends write for the example
# scenarios and the fuzz corpus's valid files: the batch runner's day CSV,
# report, saved file and history CSV (after three seasons and after part of
# one), its sweep CSV over three parameters, and the desktop program's
# history CSV export. One line an output: "<input> <output> <exit status> <sha256>".
#
# tests/data/output-digests.txt holds the digests of the program as it was
# when the layout of these files was last meant to change; the
# output_digests test compares the program with it, so that a change to the
# code's shape that alters a single byte of any output is caught.
#
#   scripts/output-digests.sh BUILD_DIR [> tests/data/output-digests.txt]
set -uo pipefail
build=$(cd "${1:?usage: output-digests.sh BUILD_DIR}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
batch="$build/src/sporavel-batch"
desktop="$build/src/sporavel"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=946684800 TZ=UTC LC_ALL=C QT_QPA_PLATFORM=offscreen

digest() {  # input-name output-name status file
    local sum=missing
    [ -f "$4" ] && sum=$(sha256sum < "$4" | cut -c1-64)
    echo "$1 $2 $3 $sum"
}

for input in "$top"/examples/*.SSN "$top"/fuzz/corpus/*.ssn; do
    name=$(basename "$input")
    d="$work/$name"
    mkdir -p "$d"
    cp "$input" "$d/in.ssn"
    (
        cd "$d" || exit 1
        "$batch" --years 3 --csv day.csv --log report.txt --save saved.ssn --history-csv history.csv in.ssn \
            >/dev/null 2>stderr.txt
        status=$?
        for f in day.csv report.txt saved.ssn history.csv stderr.txt; do digest "$name" "years3-$f" $status $f; done
        rm -f day.csv report.txt saved.ssn history.csv stderr.txt

        "$batch" --years 1 --to-day 40 --csv day.csv --log report.txt --save saved.ssn --history-csv history.csv \
            in.ssn >/dev/null 2>stderr.txt
        status=$?
        for f in day.csv report.txt saved.ssn history.csv stderr.txt; do digest "$name" "today40-$f" $status $f; done

        "$batch" --years 4 --vary dose3=0.125,0.5 --vary latentPeriod=6,10 --vary cost2=0,20 --until 3:50 \
            --jobs 2 --sweep-csv sweep.csv in.ssn >/dev/null 2>stderr.txt
        status=$?
        digest "$name" sweep.csv $status sweep.csv
        digest "$name" sweep-stderr.txt $status stderr.txt

        if [ -x "$desktop" ]; then
            "$desktop" --export-history export-history.csv in.ssn >/dev/null 2>stderr.txt
            status=$?
            digest "$name" export-history.csv $status export-history.csv
            "$desktop" --export-history export-history.csv saved.ssn >/dev/null 2>stderr.txt
            status=$?
            digest "$name" export-history-after40.csv $status export-history.csv
        fi
    )
done
