#!/bin/sh
# Compiles the MIME entry as a file manager's database would be and looks
# for the type by extension, by magic, and for its comment.
. "$(dirname "$0")/common.sh"
need update-mime-database shared-mime-info

mkdir -p "$WORK/mime/packages"
cp "$VKF_SOURCE_DIR/$APP_ID-mime.xml" "$WORK/mime/packages/$APP_ID.xml"
if ! out=$(XDG_DATA_DIRS=$WORK update-mime-database "$WORK/mime" 2>&1) || [ -n "$out" ]; then
    fail "update-mime-database does not take the entry cleanly: $out"
fi
grep -E "^[0-9]+:$MIME_TYPE:\*\.vkf\$" "$WORK/mime/globs2" >/dev/null \
    || fail "no glob *.vkf for $MIME_TYPE"
# The compiled magic file: the type's section header, then ">offset=" with a
# 16-bit big-endian length and the bytes to match.
od -An -c -v "$WORK/mime/magic" | tr -d ' \n' \
    | grep -F ":$MIME_TYPE]\\n>0=\\0004VKFT" >/dev/null \
    || fail "no magic \"VKFT\" at offset 0 for $MIME_TYPE"
grep -F "<comment>VKD612 font file</comment>" "$WORK/mime/$MIME_TYPE.xml" >/dev/null \
    || fail "the comment of $MIME_TYPE is not \"VKD612 font file\""
finish
