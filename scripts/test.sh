#!/usr/bin/env bash
# Installs what is missing (including Xvfb, xdotool and ImageMagick for the window tests), builds
# everything with warnings as errors and runs the whole test suite, then the sanitizer builds and
# the fuzz targets. Extra arguments go to the main ctest run.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRAKOLT_BUILD_DIR:-$repo/build}

TOVRAKOLT_INSTALL_ARGS=--tests TOVRAKOLT_CMAKE_ARGS=-DTOVRAKOLT_WARNINGS_AS_ERRORS=ON "$repo/scripts/build.sh"
# The Ardour sessions spend most of their time waiting for Ardour's processes, so they run two at a
# time after the rest.
ctest --test-dir "$build" --output-on-failure --timeout 300 --label-exclude tovrakolt_ardour_tests "$@"
ctest --test-dir "$build" --output-on-failure --timeout 300 --label-regex tovrakolt_ardour_tests -j 2 "$@"
"$repo/scripts/test-sanitizers.sh"
"$repo/scripts/test-fuzz.sh"
