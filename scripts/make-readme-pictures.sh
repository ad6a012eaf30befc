#!/usr/bin/env bash
# Makes the README's pictures again from the real program, headless:
# docs/editor.png (the main window, a character being painted),
# docs/screen-preview.png (the screen preview showing a line of text) and
# docs/editor-200.png (the main window as docs/editor.png, at 200 %).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
mkdir -p "$ROOT/docs"
QT_QPA_PLATFORM=offscreen "$BUILD/tests/readme_pictures" "$ROOT/docs"
# The scale is the process's: a run of its own.
"$BUILD/tests/readme_pictures" "$ROOT/docs" 2
echo "Wrote $ROOT/docs/editor.png, $ROOT/docs/screen-preview.png and $ROOT/docs/editor-200.png"
