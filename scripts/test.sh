#!/usr/bin/env bash
# Installs what is missing (including Xvfb, xdotool and ImageMagick for the window tests), builds
# everything with warnings as errors and runs the whole test suite, then the sanitizer builds and
# the fuzz targets. Extra arguments go to the main ctest run.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRAKOLT_BUILD_DIR:-$repo/build}

# Each stage says how long it took.
stage() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "== $name: $((SECONDS - start)) s"
}

stage "install" "$repo/scripts/install-deps.sh" --tests
stage "build" env TOVRAKOLT_INSTALL_ARGS=--tests TOVRAKOLT_CMAKE_ARGS=-DTOVRAKOLT_WARNINGS_AS_ERRORS=ON "$repo/scripts/build.sh"
# Two tests at a time, one per core; each window test has an X server of its own. The Ardour sessions
# come after the rest, also two at a time.
stage "main tests" ctest --test-dir "$build" --output-on-failure --timeout 300 --label-exclude tovrakolt_ardour_tests -j 2 "$@"
stage "Ardour tests" ctest --test-dir "$build" --output-on-failure --timeout 300 --label-regex tovrakolt_ardour_tests -j 2 "$@"
stage "sanitizer builds and tests" "$repo/scripts/test-sanitizers.sh"
stage "fuzz build and targets" "$repo/scripts/test-fuzz.sh"
echo "== all stages: $SECONDS s"
