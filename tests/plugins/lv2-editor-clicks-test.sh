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

source "$(dirname "$0")/editor-clicks.sh"

start_xvfb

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
window=$(find_window '^TovraKoltFX$') || fail "jalv's window did not appear"
locate_editor "$window"

# Each switch of the envelope the plug-in makes, it reports to the editor.
taken() { (($(grep -c 'TovraKoltFX:env_on>' "$work/jalv.log" || true) >= $1)); }

click_envelope_switch "$clicks"

# The switch is on after an odd number of clicks, off after an even one.
expected=$((clicks % 2 == 1 ? 1 : 0)).0
last=$(grep -A1 'TovraKoltFX:env_on>' "$work/jalv.log" | grep -o 'patch:value "[0-9.]*"' | tail -1)
[[ $last == "patch:value \"$expected\"" ]] || fail "the envelope switch ended at $last, not $expected"
