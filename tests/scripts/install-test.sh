#!/usr/bin/env bash
# scripts/install.sh end to end into throw-away folders: the user install (HOME), a system install
# under a prefix, what each puts where, that the installed programs and plug-ins work from there, and
# that --uninstall takes all of it away again.
#
#   install-test.sh REPOSITORY BUILD_FOLDER
set -euo pipefail

repo=$1
export TOVRAKOLT_BUILD_DIR=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Every file of ours below a folder (the compiler cache a build may leave there is not ours).
our_files() { find "$1" -type f -not -path '*/.cache/*' | sort; }

check_installed() {
    local bin=$1 share=$2 lv2=$3 vst3=$4
    for program in TovraKolt TovraKoltFX tovrakolt-render tovrakoltfx-render; do
        [[ -x $bin/$program ]] || fail "$bin/$program is not installed"
    done
    "$bin/tovrakolt-render" --help >/dev/null || fail "the installed tovrakolt-render does not run"
    for program in TovraKolt TovraKoltFX; do
        local entry=$share/applications/$program.desktop
        desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
        grep -qx "Exec=$program" "$entry" || fail "$entry does not start $program"
        local icon
        icon=$(sed -n 's/^Icon=//p' "$entry")
        [[ -f $share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no icon $icon for $entry"
    done
    [[ $(LV2_PATH=$lv2 lv2ls) == $'urn:tovrakolt:TovraKolt\nurn:tovrakolt:TovraKoltFX' ]] || fail "LV2 bundles missing in $lv2"
    LV2_PATH=$lv2:/usr/lib/lv2 lv2info urn:tovrakolt:TovraKoltFX >/dev/null || fail "the installed LV2 effect does not load"
    for program in TovraKolt TovraKoltFX; do
        [[ -f $vst3/$program.vst3/Contents/x86_64-linux/$program.so ]] || fail "VST3 $program missing in $vst3"
        [[ -f $vst3/$program.vst3/Contents/Resources/moduleinfo.json ]] || fail "VST3 $program has no moduleinfo.json"
    done
}

# For the current user.
home=$scratch/home
mkdir -p "$home"
HOME=$home "$repo/scripts/install.sh" >/dev/null
check_installed "$home/.local/bin" "$home/.local/share" "$home/.lv2" "$home/.vst3"
HOME=$home "$repo/scripts/install.sh" --uninstall >/dev/null
[[ -z $(our_files "$home") ]] || fail "left after uninstalling: $(our_files "$home")"

# For everyone, under a prefix.
prefix=$scratch/usr/local
HOME=$home "$repo/scripts/install.sh" --system "$prefix" >/dev/null
check_installed "$prefix/bin" "$prefix/share" "$prefix/lib/lv2" "$prefix/lib/vst3"
HOME=$home "$repo/scripts/install.sh" --uninstall --system "$prefix" >/dev/null
[[ -z $(our_files "$scratch/usr") ]] || fail "left after uninstalling: $(our_files "$scratch/usr")"

# Nothing recorded, nothing removed: a clear refusal.
if HOME=$home "$repo/scripts/install.sh" --uninstall 2>/dev/null; then
    fail "uninstalling what was never installed succeeded"
fi
echo "installed, checked and removed again"
