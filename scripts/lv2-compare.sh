#!/usr/bin/env bash
# Runs our LV2 plug-ins side by side with established Debian peers in one independent LV2 host
# (../shared/tools/lv2bench.c, built here) and prints each cost and the ratio:
#   - TovraKolt holding 16 notes against synthv1, per voice-sample (target: at most 0.5);
#   - TovraKoltFX with its defaults against Calf Filter followed by Calf Multi Chorus, per stereo
#     frame (target: at most 0.75).
# These machines are noisy: within a comparison the plug-ins alternate, twice, and the best pass of
# each counts, so a busy spell disturbs both alike.
# Usage: scripts/lv2-compare.sh [ROUNDS]   (passes per plug-in and turn, default 3)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRAKOLT_BUILD_DIR:-$repo/build}
lv2bench_source=${TOVRAKOLT_LV2BENCH_SOURCE:-$repo/../shared/tools/lv2bench.c}
rounds=${1:-3}

if [[ ! -f $lv2bench_source ]]; then
    echo "lv2-compare: no lv2bench.c at $lv2bench_source (set TOVRAKOLT_LV2BENCH_SOURCE)" >&2
    exit 1
fi

"$repo/scripts/install-deps.sh" --lv2-bench
"$repo/scripts/build.sh" --target TovraKolt_LV2 TovraKoltFX_LV2
lv2bench=$build/lv2bench
# shellcheck disable=SC2046  # pkg-config's flags are separate words
gcc -O2 -o "$lv2bench" "$lv2bench_source" $(pkg-config --cflags --libs lilv-0)
export LV2_PATH="$build/lv2:/usr/lib/lv2"
export QT_QPA_PLATFORM=offscreen # synthv1 builds its Qt side even without a window

# cost URI [NOTES]: the plug-in's best cost as lv2bench prints it, per stereo frame or, with notes
# held, per voice-sample.
cost() {
    local line
    line=$("$lv2bench" "$1" "$rounds" ${2:+"$2"})
    echo "  $line" >&2
    sed -n 's|.*: \([0-9.]*\) ns/\(stereo frame\|voice-sample\).*|\1|p' <<<"$line"
}

minimum() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a < b ? a : b) }'; }

compare_synth() {
    echo "Synthesizer, 16 held notes, per voice-sample:" >&2
    local ours="" theirs=""
    for turn in 1 2; do
        ours=$(minimum "$(cost urn:tovrakolt:TovraKolt 16)" "$ours")
        theirs=$(minimum "$(cost http://synthv1.sourceforge.net/lv2 16)" "$theirs")
    done
    awk -v ours="$ours" -v theirs="$theirs" 'BEGIN {
        printf "TovraKolt %.1f ns / synthv1 %.1f ns = %.2f (target at most 0.5)\n", ours, theirs, ours / theirs }'
}

compare_effect() {
    echo "Effect, defaults, per stereo frame:" >&2
    local ours="" filter="" chorus=""
    for turn in 1 2; do
        ours=$(minimum "$(cost urn:tovrakolt:TovraKoltFX)" "$ours")
        filter=$(minimum "$(cost http://calf.sourceforge.net/plugins/Filter)" "$filter")
        chorus=$(minimum "$(cost http://calf.sourceforge.net/plugins/MultiChorus)" "$chorus")
    done
    awk -v ours="$ours" -v filter="$filter" -v chorus="$chorus" 'BEGIN {
        printf "TovraKoltFX %.1f ns / (Calf Filter %.1f + Calf Multi Chorus %.1f ns) = %.2f (target at most 0.75)\n",
               ours, filter, chorus, ours / (filter + chorus) }'
}

compare_synth
compare_effect
