#!/usr/bin/env bash
# Builds and installs both programs (with their desktop menu entries and icons), the render tools and
# the LV2 and VST3 plug-ins, or removes them again.
#
#   scripts/install.sh                    for the current user: ~/.local/bin, ~/.local/share, ~/.lv2, ~/.vst3
#   scripts/install.sh --system [PREFIX]  for every user (as root): PREFIX/bin, PREFIX/share,
#                                         PREFIX/lib/lv2 and PREFIX/lib/vst3; PREFIX is /usr/local by default
#   scripts/install.sh --uninstall [--system [PREFIX]]
#                                         removes what the same kind of install put there
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRAKOLT_BUILD_DIR:-$repo/build}

usage() { echo "usage: scripts/install.sh [--uninstall] [--system [PREFIX]]" >&2; exit 2; }

action=install
scope=user
prefix=
while [[ $# -gt 0 ]]; do
    case $1 in
        --uninstall) action=uninstall ;;
        --system)
            scope=system
            if [[ $# -gt 1 && $2 != --* ]]; then prefix=$2; shift; fi ;;
        *) usage ;;
    esac
    shift
done

if [[ $scope == user ]]; then
    prefix=$HOME/.local
    lv2_folder=$HOME/.lv2
    vst3_folder=$HOME/.vst3
else
    prefix=$(realpath -m "${prefix:-/usr/local}")
    lv2_folder=$prefix/lib/lv2
    vst3_folder=$prefix/lib/vst3
fi
# What was installed, file by file, so that it can be removed again.
record=$prefix/share/tovrakolt/installed-files

if [[ $action == uninstall ]]; then
    [[ -f $record ]] || { echo "install: nothing recorded in $record; nothing to remove" >&2; exit 1; }
    while IFS= read -r file || [[ -n $file ]]; do
        rm -f -- "$file"
        # Bundle folders go with their last file; shared folders such as bin stay.
        folder=$(dirname -- "$file")
        while [[ $folder == *.lv2* || $folder == *.vst3* ]] && rmdir -- "$folder" 2>/dev/null; do
            folder=$(dirname -- "$folder")
        done
    done < "$record"
    rm -f -- "$record"
    rmdir -- "$(dirname -- "$record")" 2>/dev/null || true
    echo "Removed TovraKolt and TovraKoltFX from $prefix, $lv2_folder and $vst3_folder."
    exit 0
fi

"$repo/scripts/build.sh" --target TovraKolt TovraKoltFX TovraKolt_LV2 TovraKoltFX_LV2 TovraKolt_VST3 TovraKoltFX_VST3 \
    tovrakolt-render tovrakoltfx-render

installed=()
install_component() {
    local component=$1 destination=$2
    cmake --install "$build" --component "$component" --prefix "$destination" --strip
    while IFS= read -r file || [[ -n $file ]]; do installed+=("$file"); done < "$build/install_manifest_$component.txt"
}
install_component programs "$prefix"
install_component lv2 "$lv2_folder"
install_component vst3 "$vst3_folder"

mkdir -p "$(dirname "$record")"
printf '%s\n' "${installed[@]}" > "$record"

echo
echo "Installed TovraKolt and TovraKoltFX:"
echo "  programs and render tools in $prefix/bin, menu entries in $prefix/share/applications"
echo "  LV2 plug-ins in $lv2_folder, VST3 plug-ins in $vst3_folder"
if [[ :$PATH: != *":$prefix/bin:"* ]]; then
    echo "  ($prefix/bin is not on your PATH yet; on Debian it is added at your next login)"
fi
