#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of their own (./build-fuzz, or TOVRAKOLT_FUZZ_BUILD_DIR) and runs each for a fixed
# number of inputs from a fixed seed through ctest. Extra arguments go to ctest.
#
# A longer run of one target, keeping what it finds in a corpus folder of your own:
#   build-fuzz/fuzz/tovrakolt_fuzz_wav_file -max_total_time=600 my-corpus fuzz/corpus/wav-file
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRAKOLT_FUZZ_BUILD_DIR:-$repo/build-fuzz}

"$repo/scripts/install-deps.sh" --fuzz

export CCACHE_BASEDIR="$repo"
# -O1 keeps the JUCE modules quick to compile and the sanitizer reports readable. The debug info names
# sources relative to the checkout, so that ccache serves the objects to every clone (with -g it
# otherwise keys them on the build folder's full path).
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g1"
sanitizers+=" -fdebug-prefix-map=$repo=."
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
        -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
        -DTOVRAKOLT_BUILD_TESTS=OFF -DTOVRAKOLT_BUILD_BENCHMARKS=OFF -DTOVRAKOLT_BUILD_FUZZERS=ON
fi
cmake --build "$build" --parallel "$(nproc)" --target tovrakolt_fuzzers
ctest --test-dir "$build/fuzz" --output-on-failure -j "$(nproc)" "$@"
