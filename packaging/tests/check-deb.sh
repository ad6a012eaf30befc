#!/bin/sh
# Builds the .deb into a scratch directory and checks its contents and its
# dependencies.
. "$(dirname "$0")/common.sh"
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need cpack cmake

if ! (cd "$WORK" && timeout 240 cpack -G DEB --config "$VKF_BUILD_DIR/CPackConfig.cmake" -B "$WORK/out") \
        >"$WORK/cpack.log" 2>&1; then
    cat "$WORK/cpack.log" >&2
    fail "cpack -G DEB failed"
    finish
fi
set -- "$WORK"/out/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { fail "expected one .deb, found: $*"; finish; }
deb=$1

dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./usr/||' >"$WORK/files"
check_tree "" "$WORK/files"
dpkg-deb -x "$deb" "$WORK/root"
check_tree "$WORK/root/usr" "$WORK/files"

[ "$(dpkg-deb -f "$deb" Package)" = "$APP_ID" ] || fail "package name is $(dpkg-deb -f "$deb" Package)"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
    printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -Fx "$package" >/dev/null \
        || fail "Depends lacks $package: $depends"
done
finish
