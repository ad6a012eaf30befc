#!/usr/bin/env bash
# Makes the README's pictures again from the real program, headless:
# docs/editor.png (the main window, a character being painted) and
# docs/screen-preview.png (the screen preview showing a line of text).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
mkdir -p "$ROOT/docs"
QT_QPA_PLATFORM=offscreen "$BUILD/tests/readme_pictures" "$ROOT/docs"
echo "Wrote $ROOT/docs/editor.png and $ROOT/docs/screen-preview.png"
