#!/usr/bin/env bash
# Sets up, builds and starts the editor.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display is available: run this from a desktop session (or set DISPLAY) to see the editor." >&2
    exit 1
fi
exec "$BUILD/vkd612-font-editor"
