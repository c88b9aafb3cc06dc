#!/usr/bin/env bash
# Installs the Debian 12 packages the console needs to build, test and run,
# or, given package names, those packages instead (tools of the checks).
# Only missing packages are installed; sudo is used when not running as root.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-declarative-dev qt6-qpa-plugins
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-workerscript qml6-module-qtqml
  qt6-translations-l10n qt6-tools-dev qt6-l10n-tools
  qcoro-qt6-dev libprotobuf-dev protobuf-compiler nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libtinyobjloader-dev libspdlog-dev libzstd-dev zlib1g-dev
  fonts-inter fonts-noto-cjk xvfb xauth iproute2 libgl-dev
  # Names in emoji and in the rarer Han characters (CJK Extension B) draw
  # from these faces rather than as empty boxes.
  fonts-noto-color-emoji fonts-hanazono
  # Qt's Gui package looks for it at every configure and says so when it is missing.
  libxkbcommon-dev
  dpkg-dev desktop-file-utils
  # The floor view: its WebSockets, the QR code of its address.
  qt6-websockets-dev libqrcodegencpp-dev
  # The floor view's checks: Prometheus against a console, the page in a browser.
  prometheus curl chromium chromium-driver python3-selenium
)

if [ "$#" -gt 0 ]; then
  PACKAGES=("$@")
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing missing packages: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
