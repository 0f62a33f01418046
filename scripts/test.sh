#!/usr/bin/env bash
# Installs what is missing (including Xvfb, xdotool and ImageMagick for the window tests), builds
# everything and runs the whole test suite, then the fuzz targets (scripts/test-fuzz.sh).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRAKOLT_BUILD_DIR:-$repo/build}

TOVRAKOLT_INSTALL_ARGS=--tests "$repo/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure --timeout 300 "$@"
"$repo/scripts/test-fuzz.sh"
