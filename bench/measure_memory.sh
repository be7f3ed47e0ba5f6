#!/usr/bin/env bash
# Peak resident memory of the program with a collection open:
#   bench/measure_memory.sh BUILD_DIR ENTRIES_FILE [--browse]
# Starts the program offscreen in a folder of its own holding the collection,
# waits until the main window is up, reads the peak and ends it.
set -euo pipefail
build=$1 entries=$2 extra=${3:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$build"/bin/tolvane "$build"/bin/Data.mdb "$build"/bin/Binder32.bmp "$build"/bin/collect.hlp "$dir"/
ln -s "$(realpath "$entries")" "$dir/Entries.MDB"
QT_QPA_PLATFORM=offscreen "$dir/tolvane" $extra >/dev/null 2>&1 &
pid=$!
sleep "${TOLVANE_MEASURE_SECONDS:-15}"
peak=$(grep VmHWM /proc/$pid/status | awk '{print $2}')
kill $pid
wait $pid 2>/dev/null || true
echo "peak resident memory${extra:+ with the collection browser open}: $((peak / 1024)) MB"
