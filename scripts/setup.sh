#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Pellucor needs.
# Non-interactive and idempotent: when everything is present it only checks.
set -euo pipefail

packages=(
  cmake g++ pkg-config make
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-svg-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev libpcre2-dev libpsl-dev publicsuffix
  libcpp-httplib-dev libgtest-dev libbenchmark-dev
  openssl ca-certificates xvfb xauth fonts-dejavu-core libgl-dev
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
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
