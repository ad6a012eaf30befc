#!/bin/sh
# Starts the real editor on a virtual X display, finds its main window by
# title, checks its size and ends it. Given vkftool, it makes a font file
# with it and starts the editor on that file, whose name the title shows.
#   smoke_window.sh EXECUTABLE [VKFTOOL]
# Exits 0 on success, 1 on failure, 77 when the X tools are missing.
set -u

title="VKD612 Font Editor (Halvardix)"
width=600
height=600
# Seconds to wait for the window to appear.
wait_for=${SMOKE_WAIT:-30}

if [ "$#" -lt 1 ] || [ "$#" -gt 2 ]; then
    echo "usage: $0 EXECUTABLE [VKFTOOL]" >&2
    exit 1
fi
exe=$1
tool=${2:-}

if [ "${SMOKE_INNER:-}" != 1 ]; then
    for tool in xvfb-run Xvfb xauth xwininfo timeout; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "smoke: $tool is not installed; skipping" >&2
            exit 77
        fi
    done
    if [ ! -x "$exe" ]; then
        echo "smoke: $exe is not an executable" >&2
        exit 1
    fi
    work=$(mktemp -d) || exit 1
    trap 'rm -rf "$work"' EXIT
    # Two servers started at once may race for a display number: a second
    # try gets another one.
    for attempt in 1 2; do
        rm -f "$work/ran"
        SMOKE_INNER=1 SMOKE_MARK="$work/ran" \
            timeout -k 5 $((wait_for + 30)) \
            xvfb-run -a -f "$work/auth" -e "$work/xvfb.log" -s "-screen 0 1024x768x24" \
            sh "$0" "$@"
        status=$?
        if [ -e "$work/ran" ]; then
            exit "$status"
        fi
        echo "smoke: the X server did not start (attempt $attempt, status $status)" >&2
        cat "$work/xvfb.log" >&2 2>/dev/null
    done
    exit 1
fi

# Inside the virtual display.
: >"$SMOKE_MARK"
QT_QPA_PLATFORM=xcb
# At the usual 96 dpi the default font makes the form a little taller than
# 600 pixels, and the window grows past the 600 x 600 it asks for; at 72 dpi
# the form fits.
QT_FONT_DPI=72
export QT_QPA_PLATFORM QT_FONT_DPI
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
set --
if [ -n "$tool" ]; then
    file="${SMOKE_MARK}.vkf"
    if ! "$tool" make --font "DejaVu Sans" --size 8 --range 32-126 -o "$file" >"${SMOKE_MARK}.tool" 2>&1; then
        echo "smoke: vkftool could not make the font file" >&2
        cat "${SMOKE_MARK}.tool" >&2
        exit 1
    fi
    title="$(basename "$file") - $title"
    set -- "$file"
fi
"$exe" "$@" >"${SMOKE_MARK}.out" 2>&1 &
pid=$!

stop() {
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null
        i=0
        while kill -0 "$pid" 2>/dev/null && [ "$i" -lt 50 ]; do
            sleep 0.1
            i=$((i + 1))
        done
        kill -9 "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
}

info=""
deadline=$(($(date +%s) + wait_for))
while [ "$(date +%s)" -lt "$deadline" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        echo "smoke: the editor ended early with status $?" >&2
        cat "${SMOKE_MARK}.out" >&2
        exit 1
    fi
    if info=$(xwininfo -name "$title" 2>/dev/null) \
        && printf '%s\n' "$info" | grep -q 'Map State: IsViewable'; then
        break
    fi
    info=""
    sleep 0.2
done

if [ -z "$info" ]; then
    echo "smoke: no viewable window titled \"$title\" within ${wait_for}s" >&2
    xwininfo -root -tree >&2 2>/dev/null
    stop
    exit 1
fi

got_width=$(printf '%s\n' "$info" | sed -n 's/^ *Width: *\([0-9]*\).*/\1/p')
got_height=$(printf '%s\n' "$info" | sed -n 's/^ *Height: *\([0-9]*\).*/\1/p')
stop
if [ "$got_width" != "$width" ] || [ "$got_height" != "$height" ]; then
    echo "smoke: the window is ${got_width} x ${got_height}, not ${width} x ${height}" >&2
    printf '%s\n' "$info" >&2
    exit 1
fi
echo "smoke: found \"$title\" at ${got_width} x ${got_height}"
exit 0
