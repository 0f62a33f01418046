#!/bin/sh
# Compiler launcher of the precompiled JUCE headers: runs the compile (through ccache), then writes
# the header's checksum beside it. ccache reads that checksum instead of hashing the whole header
# for every source that uses it.
"$@" || exit
output=
previous=
for argument in "$@"; do
    [ "$previous" = "-o" ] && output=$argument
    previous=$argument
done
case $output in
    *.gch)
        sha256sum <"$output" | cut -d ' ' -f 1 >"$output.sum.new" && mv "$output.sum.new" "$output.sum" ;;
esac
