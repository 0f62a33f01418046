#!/usr/bin/env bash
# Builds the in-process tests again in two build folders beside the main one and runs them there:
# under AddressSanitizer + UndefinedBehaviorSanitizer (the project's code instrumented, JUCE as in
# the main build), and (the processor, DSP and concurrency tests) under ThreadSanitizer with JUCE
# instrumented too. Called by scripts/test.sh; the README says what each build covers and why.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
base=${TOVRAKOLT_BUILD_DIR:-$repo/build}
export CCACHE_BASEDIR="$repo"

# Any report fails the test that caused it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_init_order=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# sanitized_tests FOLDER-SUFFIX SANITIZERS INSTRUMENT-JUCE TEST-EXECUTABLE...
sanitized_tests() {
    local suffix=$1 sanitizers=$2 instrument_juce=$3
    shift 3
    local build="$base-$suffix"
    if [[ ! -f $build/CMakeCache.txt ]]; then
        cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVRAKOLT_BUILD_BENCHMARKS=OFF \
            -DTOVRAKOLT_SANITIZE="$sanitizers" -DTOVRAKOLT_SANITIZE_JUCE="$instrument_juce"
    fi
    cmake -S "$repo" -B "$build" -DTOVRAKOLT_WARNINGS_AS_ERRORS=ON >/dev/null
    cmake --build "$build" --parallel "$(nproc)" --target "$@"

    local labels
    labels=$(IFS='|'; echo "^($*)\$")
    ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$(nproc)" -L "$labels"
}

sanitized_tests asan address,undefined OFF \
    tovrakolt_validation_tests tovrakolt_concurrency_tests \
    tovrakolt_synth_processor_tests tovrakolt_fx_processor_tests tovrakolt_state_tests tovrakolt_song_position_tests \
    tovrakolt_player_tools_tests \
    tovrakolt_dsp_tests tovrakolt_fx_dsp_tests tovrakolt_synth_dsp_tests

sanitized_tests tsan thread ON \
    tovrakolt_concurrency_tests \
    tovrakolt_synth_processor_tests tovrakolt_fx_processor_tests \
    tovrakolt_dsp_tests tovrakolt_fx_dsp_tests tovrakolt_synth_dsp_tests
