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

# Extra configure options, for example -DTOVRAKOLT_WARNINGS_AS_ERRORS=ON, come from TOVRAKOLT_CMAKE_ARGS
# and are applied to an existing build folder too.
read -ra cmake_args <<< "${TOVRAKOLT_CMAKE_ARGS:-}"
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${cmake_args[@]}"
elif [[ ${#cmake_args[@]} -gt 0 ]]; then
    cmake -S "$repo" -B "$build" "${cmake_args[@]}" >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" "$@"
