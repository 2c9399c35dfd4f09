#!/usr/bin/env bash
# Installs the Debian packages Orvalt needs to build, run and test, when any is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-translations-l10n libgl-dev qt6-charts-dev libqt6charts6 libqt6opengl6-dev
  libqt6sql6-sqlite libqt6sql6-psql postgresql
  libmosquitto-dev mosquitto openssl
  libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk fonts-liberation poppler-utils locales python3 cups
  clang-format
  dpkg-dev file desktop-file-utils lintian man-db
  clang libclang-rt-dev
  xvfb libxcb1-dev xdotool imagemagick
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
