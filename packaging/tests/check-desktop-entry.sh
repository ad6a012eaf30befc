#!/bin/sh
# The desktop entry is valid and says what the menu needs.
. "$(dirname "$0")/common.sh"

entry=$VKF_SOURCE_DIR/$APP_ID.desktop
validate_desktop "$entry"
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Name)" = "VKD612 Font Editor" ] || fail "Name is \"$(key Name)\""
[ "$(key Type)" = Application ] || fail "Type is \"$(key Type)\""
[ "$(key Icon)" = "$APP_ID" ] || fail "Icon is \"$(key Icon)\""
[ "$(key Exec)" = "$APP_ID %f" ] || fail "Exec is \"$(key Exec)\""
# A file manager opens the font files in the editor.
key MimeType | tr ';' '\n' | grep -Fx "application/x-vkd612-font" >/dev/null \
    || fail "MimeType lacks application/x-vkd612-font"
for category in Graphics Development; do
    key Categories | tr ';' '\n' | grep -Fx "$category" >/dev/null \
        || fail "Categories lacks $category"
done
finish
