#!/usr/bin/env bash
# The effect's LV2 editor in jalv's GTK window, on a private Xvfb display and a private JACK server,
# clicked as a person clicks: the pointer comes to rest in the editor, moves onto the envelope's
# switch and clicks it. Every click must switch the envelope while the pointer rests there, as jalv
# reports from the plug-in (its patch:Set messages), not only once the mouse moves again.
#
#   lv2-editor-clicks-test.sh BUNDLES_FOLDER [CLICKS]
set -euo pipefail

bundles=$(realpath "$1")
clicks=${2:-100}
uri=urn:tovrakolt:TovraKoltFX
# lilv learns the LV2 class tree from the LV2 core bundles that lv2-dev installs in /usr/lib/lv2.
lv2_core=/usr/lib/lv2
# A click is lost if the plug-in has not taken it this long after it, with the pointer at rest.
patience_ms=3000
# The envelope switch's centre in the editor at 100 %, in its section's lower row; jalv puts the
# editor (224 pixels high) below its menu bar.
switch_x=825 switch_y=175 editor_height=224
rest_x=700 rest_y=120

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(head -1 "$work/display")

server=tovrakolt-clicks-$$
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=($!)
export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1
jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start: $(cat "$work/jackd.log")"

# -d: jalv writes every message between the plug-in and its editor, unbuffered here so that each
# is in the log as soon as it is sent.
mkdir "$work/home"
HOME=$work/home LV2_PATH=$bundles:$lv2_core stdbuf -o0 jalv.gtk3 -d --jack-name TovraKoltFX "$uri" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
pids+=($jalv_pid)

# The plug-in asks its editor's state (patch:Get) once the editor is up.
for _ in $(seq 200); do
    grep -q 'a patch:Get' "$work/jalv.log" && break
    kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended: $(cat "$work/jalv.log")"
    sleep 0.1
done
grep -q 'a patch:Get' "$work/jalv.log" || fail "jalv did not show the editor: $(cat "$work/jalv.log")"
window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^TovraKoltFX$' || true)
    [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || fail "jalv's window did not appear"
window=$(head -1 <<<"$window")
eval "$(xdotool getwindowgeometry --shell "$window")"
origin_x=$X origin_y=$((Y + HEIGHT - editor_height))

now_ms() { echo $(($(date +%s%N) / 1000000)); }
switched() { grep -c 'TovraKoltFX:env_on>' "$work/jalv.log" || true; }
# Waits until the plug-in has switched the envelope `count` times; false after patience_ms.
wait_for_switches() {
    local count=$1 start
    start=$(now_ms)
    while (($(now_ms) - start < patience_ms)); do
        (($(switched) >= count)) && return 0
        sleep 0.01
    done
    return 1
}

lost=0 slowest=0
for attempt in $(seq "$clicks"); do
    start=$(now_ms)
    xdotool mousemove $((origin_x + rest_x)) $((origin_y + rest_y)) sleep 0.03 \
            mousemove $((origin_x + switch_x)) $((origin_y + switch_y)) sleep 0.03 click 1
    if wait_for_switches "$attempt"; then
        took=$(($(now_ms) - start))
        ((took > slowest)) && slowest=$took
        continue
    fi
    lost=$((lost + 1))
    echo "click $attempt: not taken in ${patience_ms} ms while the pointer rested"
    # A person moves the mouse: the click held back arrives then, and the next click starts even.
    xdotool mousemove_relative 1 0
    wait_for_switches "$attempt" || fail "click $attempt was not taken even after the pointer moved"
done

# The switch is on after an odd number of clicks, off after an even one.
expected=$((clicks % 2 == 1 ? 1 : 0)).0
last=$(grep -A1 'TovraKoltFX:env_on>' "$work/jalv.log" | grep -o 'patch:value "[0-9.]*"' | tail -1)
[[ $last == "patch:value \"$expected\"" ]] || fail "the envelope switch ended at $last, not $expected"
echo "$lost of $clicks clicks waited for the pointer to move; the slowest taken at rest took $slowest ms"
((lost == 0)) || fail "$lost of $clicks clicks were not taken while the pointer rested"
