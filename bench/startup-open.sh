#!/usr/bin/env bash
# Opening the widest range's file at 99 points from the command line: the
# time from the start of the editor's process until its window's title names
# the file, under a display of its own (Xvfb). Beside it, the same start and
# load timed inside one running process by bench_actions, and the target:
# at most 1.5 times that.
#
#   bench/startup-open.sh [BUILD_DIR] [RUNS] [BENCH_BUILD_DIR]
#
# BUILD_DIR (default build/) holds the editor and vkftool; BENCH_BUILD_DIR
# (default the same) the bench_actions that times the start inside one
# process.
#
# Needs Xvfb and xwininfo (Debian: xvfb, x11-utils) and a build with
# vkd612-font-editor, vkftool and bench_actions.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
RUNS="${2:-7}"
EDITOR="$BUILD/vkd612-font-editor"
TOOL="$BUILD/tool/vkftool"
BENCH="$(cd "${3:-$BUILD}" && pwd)/bench/bench_actions"
TARGET_RATIO=1.5

for program in "$EDITOR" "$TOOL" "$BENCH"; do
    [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
for command in Xvfb xwininfo; do
    command -v "$command" >/dev/null || { echo "missing $command (apt-get install xvfb x11-utils)" >&2; exit 1; }
done

WORK="$(mktemp -d)"
XVFB_PID=""
EDITOR_PID=""
cleanup() {
    [ -z "$EDITOR_PID" ] || kill "$EDITOR_PID" 2>/dev/null || true
    [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

FILE="$WORK/widest-99.vkf"
"$TOOL" make --font "DejaVu Sans" --size 99 --range 32-65535 --antialias --merge --sharpen -o "$FILE"
NAME="$(basename "$FILE")"

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 500); do
    [ -s "$WORK/display" ] && break
    sleep 0.01
done
[ -s "$WORK/display" ] || { echo "Xvfb did not start" >&2; cat "$WORK/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$WORK/display")"
# The editor's settings stay out of the user's.
export XDG_CONFIG_HOME="$WORK/config"
export QT_QPA_PLATFORM=xcb

# One run: the milliseconds from starting the editor with the arguments
# after the first until a window's title starts with the first, polled
# about every millisecond, into LAST_MS.
LAST_MS=""
open_once() {
    local title="$1" start now="" deadline=$((SECONDS + 60))
    shift
    start=$EPOCHREALTIME
    "$EDITOR" "$@" >"$WORK/editor.log" 2>&1 &
    EDITOR_PID=$!
    while [ -z "$now" ]; do
        if xwininfo -root -tree 2>/dev/null | grep -qF "\"$title"; then
            now=$EPOCHREALTIME
        elif ! kill -0 "$EDITOR_PID" 2>/dev/null; then
            echo "the editor ended before showing the file:" >&2
            cat "$WORK/editor.log" >&2
            exit 1
        elif (( SECONDS > deadline )); then
            echo "no window named $title within a minute" >&2
            exit 1
        fi
    done
    kill "$EDITOR_PID" 2>/dev/null || true
    wait "$EDITOR_PID" 2>/dev/null || true
    EDITOR_PID=""
    LAST_MS="$(awk -v s="$start" -v n="$now" 'BEGIN { printf "%.1f", (n - s) * 1000 }')"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# The first run fills the disk cache and fontconfig's caches; not counted.
open_once "$NAME" "$FILE"
# Interleaved: the file, then an empty window (the form's own title).
times=()
empty_times=()
for _ in $(seq "$RUNS"); do
    open_once "$NAME" "$FILE"
    times+=("$LAST_MS")
    open_once "VKD612 Font Editor"
    empty_times+=("$LAST_MS")
done
opened="$(printf '%s\n' "${times[@]}" | median)"
empty="$(printf '%s\n' "${empty_times[@]}" | median)"

# The same start and load inside one running process.
inner="$("$BENCH" --open-file "$FILE" 2>/dev/null)"
start_ms="$(awk '$1 == "start" { print $2 }' <<<"$inner")"
load_ms="$(awk '$1 == "load" { print $2 }' <<<"$inner")"

echo "runs with the file (ms): ${times[*]}"
echo "runs without a file (ms): ${empty_times[*]}"
awk -v o="$opened" -v e="$empty" -v s="$start_ms" -v l="$load_ms" -v r="$TARGET_RATIO" 'BEGIN {
    limit = r * (s + l)
    printf "from the command line to the title naming the file: %.1f ms (median)\n", o
    printf "without a file, to the shown window: %.1f ms; the opening adds %.1f ms\n", e, o - e
    printf "in a running process: window %.1f ms + load %.1f ms = %.1f ms; target at most %.1f x: %.1f ms\n", s, l, s + l, r, limit
    printf "ratio %.2f: %s\n", o / (s + l), (o <= limit ? "met" : "NOT met")
}'
