#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need. Does nothing when they
# are all present, so it is cheap to call before every build.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git ca-certificates
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    zlib1g-dev libpng-dev libjpeg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core
)
if [[ ${1:-} == --tests ]]; then
    # Window tests (X server, input, screenshots), the sanitizer runtimes of Debian's gcc for
    # scripts/test-sanitizers.sh, and the hosts and tools the plug-in and install tests use
    # (Ardour 7 brings ardour7-lua, ardour7-export and its VST3 scanner).
    packages+=(xvfb xdotool imagemagick x11-utils
               libasan8 libubsan1 libtsan2
               lilv-utils lv2-dev jalv jackd2 desktop-file-utils ardour)
elif [[ ${1:-} == --lv2-bench ]]; then
    # scripts/lv2-compare.sh: the shared LV2 host's library and the established Debian peers.
    packages+=(liblilv-dev lv2-dev synthv1-lv2 calf-plugins)
fi
if [[ ${1:-} == --tests || ${1:-} == --fuzz ]]; then
    # Debian 12's clang with its libFuzzer and sanitizer runtimes, for scripts/test-fuzz.sh.
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps: missing packages (${missing[*]}); run as root or install them" >&2
    exit 1
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Wait for another package manager run to finish instead of failing on its lock.
apt_options=(-o DPkg::Lock::Timeout=600)
apt-get "${apt_options[@]}" update -qq
apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
