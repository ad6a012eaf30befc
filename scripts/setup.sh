#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 or Ubuntu 24.04, and
# builds the project into build/. Sourced by run-editor.sh and run-tests.sh.
set -euo pipefail

PACKAGES=(
    cmake make g++ pkg-config
    qt6-base-dev libgl-dev
    fonts-dejavu-core
    libfreetype-dev libfontconfig-dev libpng-dev libbenchmark-dev
    fonts-terminus-otb xfonts-utils
    xvfb xauth x11-utils xdotool
    desktop-file-utils shared-mime-info dpkg-dev
)

# Callers may ask for more (the tests need clang for the fuzzer).
read -r -a extra <<< "${VKF_EXTRA_PACKAGES:-}"
PACKAGES+=("${extra[@]}")

# Installs those of the given packages that are not installed yet.
install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    [ "${#missing[@]}" -gt 0 ] || return 0
    local sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

install_missing "${PACKAGES[@]}"

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_EXTRA_ARGS:-}
cmake --build "$BUILD" --parallel "$(nproc)"
