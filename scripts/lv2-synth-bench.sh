#!/usr/bin/env bash
# Runs our LV2 synthesizer and Debian's synthv1 side by side in the shared LV2 host (lv2bench.c,
# beside this repository in shared/tools), each holding 16 notes for the host's 20 seconds, and
# prints both costs per voice-sample and their ratio (our target: at most 0.5). The two alternate
# twice and the best of each counts, so a machine that is busy for a while disturbs both alike.
# Usage: scripts/lv2-synth-bench.sh [ROUNDS]   (passes per plug-in and turn, default 3)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRAKOLT_BUILD_DIR:-$repo/build}
host_source=${LV2BENCH_SOURCE:-$repo/../shared/tools/lv2bench.c}
rounds=${1:-3}
notes=16
ours=urn:tovrakolt:TovraKolt
theirs=http://synthv1.sourceforge.net/lv2

"$repo/scripts/install-deps.sh" --lv2-bench
"$repo/scripts/build.sh" --target TovraKolt_LV2
[[ -f $host_source ]] || { echo "lv2-synth-bench: no LV2 host source at $host_source (set LV2BENCH_SOURCE)" >&2; exit 1; }
host=$build/lv2bench
# shellcheck disable=SC2046  # pkg-config's flags are separate words
gcc -O2 -o "$host" "$host_source" $(pkg-config --cflags --libs lilv-0)

export LV2_PATH="$build/lv2:${LV2_PATH:-/usr/lib/lv2}"
export QT_QPA_PLATFORM=offscreen # synthv1 builds its Qt side even without a window

cost_of() { # URI -> ns per voice-sample
    local line
    line=$("$host" "$1" "$rounds" "$notes")
    echo "$line" >&2
    sed -n 's/.*held: \([0-9.]*\) ns\/voice-sample.*/\1/p' <<<"$line"
}

best_ours="" best_theirs=""
for turn in 1 2; do
    ours_cost=$(cost_of "$ours")
    theirs_cost=$(cost_of "$theirs")
    best_ours=$(awk -v a="$ours_cost" -v b="${best_ours:-$ours_cost}" 'BEGIN { print (a < b ? a : b) }')
    best_theirs=$(awk -v a="$theirs_cost" -v b="${best_theirs:-$theirs_cost}" 'BEGIN { print (a < b ? a : b) }')
done

awk -v ours="$best_ours" -v theirs="$best_theirs" -v n="$notes" 'BEGIN {
    printf "%d held notes: TovraKolt %.1f ns per voice-sample, synthv1 %.1f ns: ratio %.2f (target at most 0.5)\n",
           n, ours, theirs, ours / theirs }'
