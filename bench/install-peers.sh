#!/usr/bin/env bash
# Installs what bench/player-bench.py runs beside the player: the players it is compared
# with (Audacious and qmmp, each with its skinned interface), the load it can run beside
# (stress-ng) and the window it covers the player with (xterm). Not needed by the tests.
set -euo pipefail
packages=(audacious audacious-plugins qmmp stress-ng xterm)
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
