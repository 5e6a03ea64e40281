#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Pellucor needs.
# Non-interactive and idempotent: when everything is present it only checks.
set -euo pipefail

packages=(
  cmake g++ pkg-config make
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-svg-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev libpcre2-dev libpsl-dev publicsuffix libsqlite3-dev
  libcpp-httplib-dev libgtest-dev libbenchmark-dev
  openssl ca-certificates xvfb xauth fonts-dejavu-core libgl-dev tinyproxy
  dpkg-dev appstream desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  # Another installation may hold the package lock (an unattended upgrade, a second terminal):
  # wait for it rather than fail, and say so.
  for lock in /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock; do
    if [ -e "$lock" ] && command -v fuser >/dev/null && "${sudo_cmd[@]}" fuser "$lock" >/dev/null 2>&1; then
      echo "Waiting for another package installation to finish (up to 10 minutes)..."
      break
    fi
  done
  apt_wait=(-o DPkg::Lock::Timeout=600)
  "${sudo_cmd[@]}" apt-get "${apt_wait[@]}" update -qq
  "${sudo_cmd[@]}" apt-get "${apt_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
