#!/usr/bin/env bash
# vkftool make over the widest range against the FreeType floor, each a
# whole process writing to tmpfs, in turn: make, the floor (FreeType alone,
# the font's own hinting, gray once) and the floor as drawn (FreeType's part
# of the gray and the solid drawing of merge, each once). Prints the medians
# of each one's wall and CPU time and of the ratios taken round by round.
#
#   bench/make-vs-floor.sh [BUILD_DIR] [ROUNDS] [SIZE...]
#
# BUILD_DIR (default build/) holds vkftool and the bench programs; ROUNDS
# defaults to 9, the sizes to 8 32 64 99.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
ROUNDS="${2:-9}"
shift $(( $# > 2 ? 2 : $# ))
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(8 32 64 99)
TOOL="$BUILD/tool/vkftool"
FLOOR="$BUILD/bench/freetype_floor"
TIMES="$BUILD/bench/process_times"
for program in "$TOOL" "$FLOOR" "$TIMES"; do
    [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done

WORK="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '| size | make ms | CPU ms | floor ms (CPU) | as-drawn floor ms (CPU) | wall x floor | wall x as drawn | CPU x floor | CPU x as drawn |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for size in "${SIZES[@]}"; do
    : > "$WORK/rounds"
    for _ in $(seq "$ROUNDS"); do
        make=$("$TIMES" "$TOOL" make --font "DejaVu Sans" --size "$size" --range 32-65535 \
            --antialias --merge --sharpen -o "$WORK/made.vkf")
        floor=$("$TIMES" "$FLOOR" "$size" "$WORK/floor")
        drawn=$("$TIMES" "$FLOOR" --as-drawn "$size" "$WORK/drawn")
        echo "$make $floor $drawn" >> "$WORK/rounds"
    done
    column() { awk "{ print $1 }" "$WORK/rounds" | median; }
    printf '| %s pt | %.0f | %.0f | %.0f (%.0f) | %.0f (%.0f) | %.2f | %.2f | %.2f | %.2f |\n' "$size" \
        "$(column '$1')" "$(column '$2')" "$(column '$3')" "$(column '$4')" \
        "$(column '$5')" "$(column '$6')" "$(column '$1 / $3')" "$(column '$1 / $5')" \
        "$(column '$2 / $4')" "$(column '$2 / $6')"
done
