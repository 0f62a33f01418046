#!/usr/bin/env bash
# Builds and starts one of the programs: TovraKolt (the default) or TovraKoltFX.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-TovraKolt}
case $program in
    TovraKolt|TovraKoltFX) ;;
    *) echo "usage: scripts/run.sh [TovraKolt|TovraKoltFX]" >&2; exit 2 ;;
esac

"$repo/scripts/build.sh" --target "$program"
exec "${TOVRAKOLT_BUILD_DIR:-$repo/build}/bin/$program"
