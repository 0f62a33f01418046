#!/usr/bin/env bash
# Installs what is missing (including Xvfb, xdotool and ImageMagick for the window tests), builds
# everything with warnings as errors and runs the whole test suite, then the sanitizer builds and
# the fuzz targets. Extra arguments go to the main ctest run.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRAKOLT_BUILD_DIR:-$repo/build}

TOVRAKOLT_INSTALL_ARGS=--tests TOVRAKOLT_CMAKE_ARGS=-DTOVRAKOLT_WARNINGS_AS_ERRORS=ON "$repo/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure --timeout 300 "$@"
"$repo/scripts/test-sanitizers.sh"
"$repo/scripts/test-fuzz.sh"
