#!/usr/bin/env bash
# Builds and runs the benchmarks (Google Benchmark; they are not part of the test suite). Arguments
# go to each benchmark program, for example --benchmark_filter=synthVoices.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRAKOLT_BUILD_DIR:-$repo/build}

"$repo/scripts/build.sh" --target tovrakolt_synth_bench tovrakolt_dsp_bench tovrakoltfx_bench tovrakoltfx_render_bench
"$build/bench/tovrakolt_synth_bench" "$@"
"$build/bench/tovrakolt_dsp_bench" "$@"
"$build/bench/tovrakoltfx_bench" "$@"
"$build/bench/tovrakoltfx_render_bench" "$@"
