#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and plays with (only those missing).
set -euo pipefail
packages=(
  build-essential clang clang-format cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-mixer-dev
  libpixman-1-dev libcairo2-dev libpng-dev zlib1g-dev
  libcurl4-openssl-dev libjansson-dev libcpp-httplib-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  default-jdk-headless xvfb xauth
  fonts-dejavu-core
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
