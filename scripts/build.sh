#!/usr/bin/env bash
# Installs what is missing, configures (once) and builds. Extra arguments are passed to the build
# (for example --target TovraKolt). The build folder defaults to ./build; set TOVRAKOLT_BUILD_DIR to
# use another.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRAKOLT_BUILD_DIR:-$repo/build}

"$repo/scripts/install-deps.sh" ${TOVRAKOLT_INSTALL_ARGS:-}

# Paths inside the checkout are hashed relative to it, so another clone reuses the compiled JUCE modules.
export CCACHE_BASEDIR="$repo"

if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --parallel "$(nproc)" "$@"
