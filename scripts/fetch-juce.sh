#!/usr/bin/env bash
# Fetches JUCE 8 module sources (Debian's juce-modules-source-data from the trixie suite) into
# .cache/juce without touching the system's apt configuration. The archive's address is taken from
# this machine's own apt sources; the package is checked against a pinned SHA256 before unpacking.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cache="$repo/.cache/juce"
package=juce-modules-source-data
version=8.0.6+ds-2
sha256=ecc4a578b6927a59b7805839a955697242a4848a66fbe9ac99c9405cb7df3b91
modules="$cache/root/usr/share/juce/modules"

if [[ -f "$cache/.unpacked-$version" && -d $modules ]]; then
    echo "$modules"
    exit 0
fi

archive_uri() {
    local uri
    uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) print $i }' /etc/apt/sources.list.d/*.sources 2>/dev/null \
          | grep -v -- '-security' | head -n 1 || true)
    if [[ -z $uri && -f /etc/apt/sources.list ]]; then
        uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
              /etc/apt/sources.list | grep -v -- '-security' | head -n 1 || true)
    fi
    [[ -n $uri ]] || { echo "fetch-juce: no Debian archive found in this machine's apt sources" >&2; exit 1; }
    echo "$uri"
}

uri=$(archive_uri)
work="$cache/apt"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/sources.list.d" "$work/download"
echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri trixie main" > "$work/sources.list"

apt_options=(
    -o "Dir::Etc::sourcelist=$work/sources.list"
    -o "Dir::Etc::sourceparts=$work/sources.list.d"
    -o "Dir::State::Lists=$work/lists"
    -o "Dir::Cache=$work/cache"
    -o "Debug::NoLocking=1"
    -o "APT::Get::List-Cleanup=0"
)

echo "fetch-juce: reading the trixie package list from $uri" >&2
apt-get "${apt_options[@]}" update -qq >&2
(cd "$work/download" && apt-get "${apt_options[@]}" download "$package=$version" >&2)

deb=$(ls "$work/download"/*.deb)
actual=$(sha256sum "$deb" | cut -d' ' -f1)
if [[ $actual != "$sha256" ]]; then
    echo "fetch-juce: checksum mismatch for $deb (got $actual)" >&2
    exit 1
fi

rm -rf "$cache/root"
dpkg-deb -x "$deb" "$cache/root"
rm -rf "$work"
touch "$cache/.unpacked-$version"
echo "$modules"
