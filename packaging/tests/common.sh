# Shared by the packaging checks: run with sh, from ctest, which sets
# VKF_SOURCE_DIR (packaging/ in the sources) and VKF_BUILD_DIR (the build tree).
set -eu

: "${VKF_SOURCE_DIR:?}" "${VKF_BUILD_DIR:?}"
APP_ID=vkd612-font-editor
MIME_TYPE=application/x-vkd612-font

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
# ctest treats exit code 77 as skipped.
need() {
    command -v "$1" >/dev/null 2>&1 || {
        echo "SKIP: $1 is not installed (Debian package $2)" >&2
        exit 77
    }
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vkf-packaging.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
trap 'exit 1' INT TERM
# A DESTDIR from the caller would send the install somewhere else.
unset DESTDIR

# Errors and warnings fail; hints (e.g. two main categories) do not.
validate_desktop() {
    need desktop-file-validate desktop-file-utils
    if ! out=$(desktop-file-validate "$1" 2>&1); then
        fail "desktop-file-validate rejects $1: $out"
    elif printf '%s\n' "$out" | grep -E ': (error|warning): ' >/dev/null; then
        fail "desktop-file-validate warns about $1: $out"
    fi
}

# Width and height of a PNG from its IHDR chunk, as "WxH".
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
}
is_png() {
    [ "$(od -An -c -j1 -N3 "$1" | tr -d ' ')" = PNG ]
}

# Checks the tree below an install prefix ($1), whose files are listed one a
# line, relative to it, in the file $2.
check_tree() {
    root=$1 listing=$2
    expect() {
        grep -Fx "$1" "$listing" >/dev/null || fail "missing $1"
    }
    expect bin/$APP_ID
    [ "${VKF_HAVE_TOOL:-0}" = 1 ] && expect bin/vkftool
    expect share/applications/$APP_ID.desktop
    expect share/mime/packages/$APP_ID.xml
    expect share/icons/hicolor/scalable/apps/$APP_ID.svg
    for size in ${VKF_ICON_SIZES:?}; do
        expect share/icons/hicolor/${size}x${size}/apps/$APP_ID.png
    done
    [ -z "$root" ] && return 0

    for exe in bin/$APP_ID bin/vkftool; do
        [ -e "$root/$exe" ] && { [ -x "$root/$exe" ] || fail "$exe is not executable"; }
    done
    for size in $VKF_ICON_SIZES; do
        png=$root/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png
        [ -f "$png" ] || continue
        if ! is_png "$png"; then
            fail "$png is not a PNG"
        elif [ "$(png_size "$png")" != "${size}x${size}" ]; then
            fail "$png is $(png_size "$png"), not ${size}x${size}"
        fi
    done
    entry=$root/share/applications/$APP_ID.desktop
    if [ -f "$entry" ]; then
        validate_desktop "$entry"
        # What the menu starts and shows must be what was installed.
        exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
        [ -x "$root/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
        icon_name=$(sed -n 's/^Icon=//p' "$entry")
        [ -f "$root/share/icons/hicolor/scalable/apps/$icon_name.svg" ] \
            || fail "Icon=$icon_name is not an installed icon"
    fi
}
