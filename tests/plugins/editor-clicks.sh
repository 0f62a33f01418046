# What the editor click tests share, sourced by each: a private Xvfb display, the processes to end
# when the test ends, and the clicks themselves. A host's test says how it reads back a click by
# defining `taken N`, true once the plug-in has taken the Nth click on the envelope switch.

# A click is lost if the plug-in has not taken it this long after it, with the pointer at rest.
patience_ms=3000
# The envelope switch's centre in the effect's editor at 100 %, from the editor's left edge and from
# its bottom edge: hosts put the editor at the bottom of their window.
switch_x=825 switch_from_bottom=49
# Where the pointer rests before each click: a person's hand comes from elsewhere in the editor.
rest_x=700 rest_from_bottom=104

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
pids=()
# Ardour saves and closes its session when asked to end, which takes a few seconds; whatever has
# not ended after ten is killed.
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for _ in $(seq 100); do
        local running=0
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && running=1; done
        ((running)) || break
        sleep 0.1
    done
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Starts a private X server and points DISPLAY at it.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
    [[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=:$(head -1 "$work/display")
}

# The first visible window whose name matches the pattern, waiting up to ten seconds for it.
find_window() {
    local pattern=$1 window
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null || true)
        [[ -n $window ]] && { head -1 <<<"$window"; return 0; }
        sleep 0.1
    done
    return 1
}

# Sets editor_x and editor_bottom from the host's window, which holds the editor at its bottom.
locate_editor() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    editor_x=$X editor_bottom=$((Y + HEIGHT))
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits until the plug-in has taken the given click; false after patience_ms.
wait_until_taken() {
    local click=$1 start
    start=$(now_ms)
    while (($(now_ms) - start < patience_ms)); do
        taken "$click" && return 0
        sleep 0.01
    done
    return 1
}

# Clicks the envelope switch of the editor found by locate_editor as a person clicks, the given
# number of times, and fails unless every click was taken while the pointer rested.
click_envelope_switch() {
    local clicks=$1 lost=0 slowest=0 attempt start took
    for attempt in $(seq "$clicks"); do
        start=$(now_ms)
        xdotool mousemove $((editor_x + rest_x)) $((editor_bottom - rest_from_bottom)) sleep 0.03 \
                mousemove $((editor_x + switch_x)) $((editor_bottom - switch_from_bottom)) sleep 0.03 click 1
        if wait_until_taken "$attempt"; then
            took=$(($(now_ms) - start))
            ((took > slowest)) && slowest=$took
            continue
        fi
        lost=$((lost + 1))
        echo "click $attempt: not taken in ${patience_ms} ms while the pointer rested"
        # A person moves the mouse: the click held back arrives then, and the next click starts even.
        xdotool mousemove_relative 1 0
        wait_until_taken "$attempt" || fail "click $attempt was not taken even after the pointer moved"
    done
    echo "$lost of $clicks clicks waited for the pointer to move; the slowest taken at rest took $slowest ms"
    ((lost == 0)) || fail "$lost of $clicks clicks were not taken while the pointer rested"
}
