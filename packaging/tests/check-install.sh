#!/bin/sh
# Installs the build tree into an empty prefix and checks what lands there.
. "$(dirname "$0")/common.sh"

prefix=$WORK/prefix
cmake --install "$VKF_BUILD_DIR" --prefix "$prefix" >"$WORK/install.log" 2>&1 \
    || { cat "$WORK/install.log" >&2; fail "cmake --install failed"; finish; }
(cd "$prefix" && find . -type f | sed 's|^\./||') >"$WORK/files"
check_tree "$prefix" "$WORK/files"
finish
