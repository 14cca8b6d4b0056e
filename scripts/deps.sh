#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, only those that are missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build git pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools libqt5serialport5-dev
  libudev-dev zlib1g-dev libssl-dev openssl
  clang libclang-rt-14-dev
  libqt5charts5-dev libqt5svg5-dev qttranslations5-l10n
  libqt5sql5-sqlite libqt5sql5-psql postgresql
  libbluetooth-dev
  g++-mingw-w64-x86-64-posix
  dpkg-dev file desktop-file-utils appstream help2man
  xvfb libxcb1-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
