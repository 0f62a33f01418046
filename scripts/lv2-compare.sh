#!/usr/bin/env bash
# Runs our LV2 plug-ins side by side with established Debian peers in one independent LV2 host
# (../shared/tools/lv2bench.c, built here), back to back in one run since these machines are noisy,
# and prints each cost and the ratio. Usage: scripts/lv2-compare.sh [ROUNDS] (best of ROUNDS passes
# per plug-in, default 5). Each comparison is one function; add another beside compare_effect.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRAKOLT_BUILD_DIR:-$repo/build}
lv2bench_source=${TOVRAKOLT_LV2BENCH_SOURCE:-$repo/../shared/tools/lv2bench.c}
rounds=${1:-5}

if [[ ! -f $lv2bench_source ]]; then
    echo "lv2-compare: no lv2bench.c at $lv2bench_source (set TOVRAKOLT_LV2BENCH_SOURCE)" >&2
    exit 1
fi

"$repo/scripts/install-deps.sh" --lv2-bench
"$repo/scripts/build.sh" --target TovraKoltFX_LV2 TovraKolt_LV2
lv2bench="$build/lv2bench"
gcc -O2 -o "$lv2bench" "$lv2bench_source" $(pkg-config --cflags --libs lilv-0)
export LV2_PATH="$build/lv2:/usr/lib/lv2"

# The plug-in's cost in ns per stereo frame, as lv2bench prints it; extra arguments go to lv2bench.
cost() {
    local line
    line=$("$lv2bench" "$1" "$rounds" "${@:2}")
    echo "  $line" >&2
    sed -n 's|.*: \([0-9.]*\) ns/stereo frame.*|\1|p' <<<"$line"
}

# The effect with its defaults against Calf Filter followed by Calf Multi Chorus, per stereo frame.
compare_effect() {
    echo "Effect, defaults, per stereo frame:" >&2
    local ours filter chorus
    ours=$(cost urn:tovrakolt:TovraKoltFX)
    filter=$(cost http://calf.sourceforge.net/plugins/Filter)
    chorus=$(cost http://calf.sourceforge.net/plugins/MultiChorus)
    awk -v ours="$ours" -v filter="$filter" -v chorus="$chorus" 'BEGIN {
        printf "TovraKoltFX %.1f ns / (Calf Filter %.1f + Calf Multi Chorus %.1f ns) = %.2f\n",
               ours, filter, chorus, ours / (filter + chorus) }'
}

compare_effect
