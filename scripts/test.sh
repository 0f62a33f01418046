#!/usr/bin/env bash
# Installs what is missing (including Xvfb, xdotool and ImageMagick for the window tests), builds
# everything with warnings as errors and runs the whole test suite, then the sanitizer builds and
# the fuzz targets. Extra arguments go to the main ctest run.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRAKOLT_BUILD_DIR:-$repo/build}

TOVRAKOLT_INSTALL_ARGS=--tests TOVRAKOLT_CMAKE_ARGS=-DTOVRAKOLT_WARNINGS_AS_ERRORS=ON "$repo/scripts/build.sh"
# Two tests at a time, one per core; each window test has an X server of its own. The Ardour sessions
# come after the rest, also two at a time.
ctest --test-dir "$build" --output-on-failure --timeout 300 --label-exclude tovrakolt_ardour_tests -j 2 "$@"
ctest --test-dir "$build" --output-on-failure --timeout 300 --label-regex tovrakolt_ardour_tests -j 2 "$@"
"$repo/scripts/test-sanitizers.sh"
"$repo/scripts/test-fuzz.sh"
