#!/usr/bin/env bash
# Installs the Debian packages Melodeck needs that are not installed yet.
#   install-deps.sh run   what building and running the player needs
#   install-deps.sh test  that, plus what the test suite and the benchmarks need
#   install-deps.sh bench that, plus what bench/player-bench.py and sound-server-bench.py run
#                         beside the player: the players it is compared with (Audacious and
#                         qmmp, each with its skinned interface, and mpv), the load it can run
#                         beside (stress-ng) and xterm
set -euo pipefail

run_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-wayland
    qt6-translations-l10n
    libmpg123-dev libtag1-dev libsdl2-dev libpulse-dev libpulse0 libxcb1-dev libfontconfig-dev
    fonts-liberation
)
test_packages=(
    clang clang-format libclang-rt-14-dev
    xvfb openbox xdotool x11-utils x11-apps xclip imagemagick wmctrl libxcb-record0-dev
    sox libsox-fmt-mp3 lame mpg123 pv python3 strace
    dbus dbus-x11 playerctl pulseaudio pulseaudio-utils weston at-spi2-core python3-pyatspi
    xdg-desktop-portal xdg-desktop-portal-gtk  # the desktop's own open dialog
    desktop-file-utils appstream lintian dpkg-dev
    libutfcpp-dev  # TagLib from source for fuzz/build-libs-fuzz.sh
)

bench_packages=(audacious audacious-plugins qmmp mpv stress-ng xterm)

packages=("${run_packages[@]}")
case "${1:-run}" in
    test) packages+=("${test_packages[@]}") ;;
    bench) packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [[ "$status" == installed ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo=()
if ((EUID != 0)); then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
