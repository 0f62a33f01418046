#!/usr/bin/env bash
# The effect's own editor in Debian's Ardour 7 window, on a private Xvfb display, clicked as a person
# clicks: the pointer comes to rest in the editor, moves onto the envelope's switch and clicks it.
# Every click must switch the envelope while the pointer rests there, not only once the mouse moves
# again. Ardour reports nothing of the plug-in's state, so the switch's drawing tells: it turns green
# when on.
#
#   ardour-editor-clicks-test.sh LV2_FOLDER VST3_FOLDER LV2|VST3 [CLICKS]
set -euo pipefail

lv2_folder=$(realpath "$1")
vst3_folder=$(realpath "$2")
format=$3
clicks=${4:-100}
here=$(dirname "$(realpath "$0")")

source "$here/../plugins/editor-clicks.sh"

# Ardour keeps its configuration, caches and session list under the XDG folders, here in the test's
# own folder. The first start of its window otherwise shows its welcome pages (unless .a7 exists),
# hides the Dummy backend and asks which backend to start; the remembered engine state below makes
# it start the Dummy backend at 48 kHz by itself.
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/config XDG_CACHE_HOME=$HOME/cache XDG_DATA_HOME=$HOME/data
export LV2_PATH=$lv2_folder:/usr/lib/lv2
mkdir -p "$XDG_CONFIG_HOME/ardour7"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="plugin-path-vst3" value="$vst3_folder"/>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024"
               n-periods="2" input-latency="0" output-latency="0" input-channels="0" output-channels="0"
               active="1" use-buffered-io="0" midi-option="" lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

# Ardour's tools find its libraries only through the wrapper scripts' library path.
ardour_tool() { LD_LIBRARY_PATH=/usr/lib/ardour7 timeout --kill-after=10 60 "$@"; }

case $format in
    LV2) plugin=urn:tovrakolt:TovraKoltFX ;;
    VST3)
        plugin=TovraKoltFX
        # Ardour reads VST3 plug-ins only from its scanner's cache.
        ardour_tool /usr/lib/ardour7/ardour-vst3-scanner -f "$vst3_folder/TovraKoltFX.vst3" >"$work/scan.log" 2>&1 \
            || fail "ardour-vst3-scanner failed: $(cat "$work/scan.log")" ;;
    *) fail "no plug-in format $format" ;;
esac

# The session is made headless, before the X server starts: JUCE inside the plug-in gets a display
# that cannot exist.
session=$work/session
cat >"$work/make-session.lua" <<EOF
dofile ("$here/session.lua")
make_session ("$session", "clicked")
add_plugin_track ("effect", "$plugin", "$format")
save_session ()
EOF
DISPLAY=:65000 ardour_tool ardour7-lua "$work/make-session.lua" >"$work/lua.log" 2>&1 \
    || fail "ardour7-lua could not make the session: $(cat "$work/lua.log")"

start_xvfb

# -n: no splash screen, -a: no announcements fetched from the web. The wrapper script execs Ardour,
# so the process ended at the end is Ardour itself.
ardour -n -a "$session/clicked.ardour" >"$work/ardour.log" 2>&1 &
ardour_pid=$!
pids+=($ardour_pid)
# Ardour opens a session in a few seconds when the machine is idle, and may take a minute or more
# while builds load both cores.
main_window=
for _ in $(seq 15); do
    main_window=$(find_window '^clicked - Ardour$') && break
    kill -0 "$ardour_pid" 2>/dev/null || fail "Ardour ended: $(tail -20 "$work/ardour.log")"
done
[[ -n $main_window ]] || fail "Ardour did not open the session: $(tail -20 "$work/ardour.log")"

# Whether a region of the screen (WIDTHxHEIGHT+X+Y) meets a condition on its mean colour, written
# in ImageMagick's fx language (mean.r, mean.g and mean.b run from 0 to 1).
region_is() { [[ $(import -window root -crop "$1" -format "%[fx:$2]" info:) == 1 ]]; }
# Polls up to ten seconds for a condition on the screen.
wait_for() {
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# The track's strip is the first in the mixer window; the plug-in is the top entry in its list of
# processors, drawn in red, and a double click on it opens the plug-in's own editor.
plugin_entry_x=330 plugin_entry_y=215
plugin_entry_shown() { region_is 40x6+$((plugin_entry_x - 20))+$((plugin_entry_y - 3)) 'mean.r > mean.g + 0.1'; }
# Alt+M toggles between the editor and the mixer window, so it is pressed again only while the
# mixer is not shown: a busy Ardour may not yet take keys when its window first appears.
for _ in $(seq 3); do
    xdotool mousemove 640 400 key alt+m
    wait_for plugin_entry_shown && break
done
plugin_entry_shown || fail "Ardour's mixer window does not show the plug-in"
plugin_window=
for _ in $(seq 3); do
    xdotool mousemove "$plugin_entry_x" "$plugin_entry_y" sleep 0.2 click --repeat 2 --delay 80 1
    plugin_window=$(find_window "^played: TovraKoltFX \\(by TovraKolt\\) \\[$format\\]$") && break
done
[[ -n $plugin_window ]] || fail "Ardour did not open the plug-in's editor"
locate_editor "$plugin_window"

# The switch's left part, left of the pointer resting on the switch and its tooltip below it: dark
# grey when the envelope is off, green when on.
switch_part=34x22+$((editor_x + switch_x - 43))+$((editor_bottom - switch_from_bottom - 11))
switch_on() { region_is "$switch_part" 'mean.g > 0.55'; }
switch_off() { region_is "$switch_part" 'mean.g > 0.2 && mean.g < 0.45'; }
wait_for switch_off || fail "the editor does not show the envelope switch off"

# The switch is on after an odd number of clicks, off after an even one.
taken() {
    if (($1 % 2 == 1)); then switch_on; else switch_off; fi
}

click_envelope_switch "$clicks"
