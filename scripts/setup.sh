#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, test and run. As root it runs
# apt-get itself; otherwise it prints the one command to run and fails.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config lld python3
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  zlib1g-dev libcurl4-openssl-dev picojson-dev libssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  coturn libfreetype-dev fonts-dejavu-core fonts-comfortaa fonts-droid-fallback fonts-ipafont-gothic
  librsvg2-dev libcairo2-dev libfluidsynth-dev timgm6mb-soundfont
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
  # coturn is only the relay the link tests start on loopback themselves: its system
  # service stays off. Containers have no running systemd, so nothing was started there;
  # on a booted systemd host the package enables and starts the unit, so undo that.
  if [[ " ${missing[*]} " == *" coturn "* && -d /run/systemd/system ]]; then
    systemctl disable --now coturn.service >/dev/null 2>&1 || true
  fi
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
