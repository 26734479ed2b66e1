#!/usr/bin/env bash
# Installs the Debian 12 packages Quarvel needs to build, run and test. Does nothing when all
# of them are present.
set -euo pipefail

packages=(
  cmake ninja-build ccache g++ pkg-config clang-format
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev qt6-multimedia-dev libgl-dev
  libsqlcipher-dev libcurl4-openssl-dev libssl-dev libzip-dev zlib1g-dev
  libfreexl-dev libgsf-1-dev
  libgtest-dev libgmock-dev
  fonts-liberation2 poppler-utils sqlcipher sqlite3 python3-openpyxl python3-xlrd
  xdg-utils gstreamer1.0-plugins-good desktop-file-utils
  # Qt's own texts (file and print dialogs, standard buttons) in the interface language
  qt6-translations-l10n
  # every script the interface and the reports show: Latin, Cyrillic, Greek, Arabic, Georgian,
  # Thai (noto-core); Chinese, Japanese, Korean (noto-cjk)
  fonts-noto-core fonts-noto-cjk
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
# On CI's throwaway machine dpkg need not sync every file it unpacks.
unsafe_io=()
if [ -n "${CI:-}" ]; then unsafe_io=(-o Dpkg::Options::=--force-unsafe-io); fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${unsafe_io[@]}" \
  "${missing[@]}"
