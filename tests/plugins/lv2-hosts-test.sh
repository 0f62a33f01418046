#!/usr/bin/env bash
# The built LV2 bundles in hosts we did not write: lilv's command-line tools and jalv, a JACK host.
#
#   lv2-hosts-test.sh BUNDLES_FOLDER lv2ls   the folder holds exactly our two plug-ins
#   lv2-hosts-test.sh BUNDLES_FOLDER lv2info each reads without error, with its class, ports and parameters
#   lv2-hosts-test.sh BUNDLES_FOLDER jalv    each runs in jalv for a few seconds under a private JACK server
set -euo pipefail

bundles=$1
check=$2
synth=urn:tovrakolt:TovraKolt
effect=urn:tovrakolt:TovraKoltFX
# lilv learns the LV2 class tree (Instrument, Filter, ...) from the LV2 core bundles that lv2-dev installs in /usr/lib/lv2.
lv2_core=/usr/lib/lv2

fail() { echo "FAIL: $*" >&2; exit 1; }

case $check in
lv2ls)
    found=$(LV2_PATH=$bundles lv2ls)
    [[ $found == "$synth"$'\n'"$effect" ]] || fail "lv2ls found: $found"
    ;;

lv2info)
    # uri | class | number of parameters | audio port symbols | parameter=unit
    while IFS='|' read -r uri class parameters ports units; do
        errors=$(mktemp)
        info=$(LV2_PATH=$bundles:$lv2_core lv2info "$uri" 2>"$errors") || fail "lv2info $uri failed"
        [[ ! -s $errors ]] || fail "lv2info $uri reported: $(cat "$errors")"
        # With -p it writes the plug-in's whole description, parameters included, to a file instead.
        LV2_PATH=$bundles:$lv2_core lv2info -p "$errors.ttl" "$uri" 2>"$errors" || fail "lv2info -p $uri failed"
        grep -qE $'^\tClass: +'"$class\$" <<<"$info" || fail "$uri is not of class $class"
        for symbol in ${ports//,/ } in latency; do
            grep -qE $'^\t\tSymbol: +'"$symbol\$" <<<"$info" || fail "$uri has no port $symbol"
        done
        # Parameters are described as patch:writable properties of the plug-in.
        writable=$(awk '/patch#writable>/ { on = 1 } on { print } on && /[;.]$/ { on = 0 }' "$errors.ttl" | grep -o "<$uri:[a-z0-9_]*>" | sort -u | wc -l)
        [[ $writable -eq $parameters ]] || fail "$uri lists $writable parameters, not $parameters"
        grep -q "<$uri:f_cut>" "$errors.ttl" || fail "$uri has no cutoff parameter"
        # Hosts that draw their own controls read units, and the maker has no links to nowhere.
        for parameter_unit in ${units//,/ }; do
            parameter=${parameter_unit%%=*}
            awk "/^plug:$parameter\$/ { on = 1 } on { print } on && /[.]\$/ { on = 0 }" "$bundles/${uri##*:}.lv2/dsp.ttl" \
                | grep -q "units:unit units:${parameter_unit#*=} ;" || fail "$uri does not give $parameter the unit ${parameter_unit#*=}"
        done
        ! grep -qE $'^\tAuthor (Email|Homepage): +file:' <<<"$info" || fail "$uri names files as the maker's addresses"
        rm -f "$errors" "$errors.ttl"
        echo "$uri: $class, $parameters parameters"
    done <<END
$synth|Instrument Plugin|47|audio_out_1,audio_out_2|f_cut=hz,bend_range=semitone12TET,lfo_cutoff=oct,o1_detune=cent
$effect|Filter Plugin|23|audio_in_1,audio_in_2,audio_out_1,audio_out_2|f_cut=hz,out_gain=db,lfo_depth=oct
END
    ;;

jalv)
    server=tovrakolt-test-$$
    log=$(mktemp -d)
    jackd --no-realtime -n "$server" -d dummy -r 48000 -p 512 >"$log/jackd.log" 2>&1 &
    jackd_pid=$!
    trap 'kill "$jackd_pid" 2>/dev/null; wait "$jackd_pid" 2>/dev/null; rm -rf "$log"' EXIT
    export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1
    jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start: $(cat "$log/jackd.log")"

    for uri in $synth $effect; do
        client=${uri##*:}
        # jalv reads commands from its standard input and quits at its end, so it runs until the
        # pipe it reads is closed.
        mkfifo "$log/$client.in"
        # Without a DISPLAY, JUCE tries display :0, which may be another test's Xvfb that ends
        # while jalv runs; here the plug-in runs with no display at all.
        (set +e; DISPLAY=:65535 LV2_PATH=$bundles:$lv2_core jalv -x -n "$client" "$uri" <"$log/$client.in" >"$log/$client.log" 2>&1; echo $? >"$log/$client.status") &
        jalv_job=$!
        exec 3>"$log/$client.in"
        # Loading takes longer on a busy machine: wait up to 20 s for the ports, which jalv
        # registers one after the other.
        for _ in $(seq 100); do
            ports=$(jack_lsp)
            grep -qx "$client:audio_out_2" <<<"$ports" && break
            sleep 0.2
        done
        grep -qx "$client:audio_out_1" <<<"$ports" || fail "$client has no output port in JACK: $ports $(cat "$log/$client.log")"
        grep -qx "$client:audio_out_2" <<<"$ports" || fail "$client has no second output port in JACK"
        sleep 3
        exec 3>&-
        wait $jalv_job
        [[ $(cat "$log/$client.status") == 0 ]] || fail "jalv ended with $(cat "$log/$client.status"): $(cat "$log/$client.log")"
        ! grep -qi 'error\|fail' "$log/$client.log" || fail "jalv reported: $(cat "$log/$client.log")"
        grep -q "^Plugin: *$uri$" "$log/$client.log" || fail "jalv did not load $uri: $(cat "$log/$client.log")"
        echo "$uri ran in jalv"
    done
    ;;

*)
    fail "unknown check $check"
    ;;
esac
