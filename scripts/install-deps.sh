#!/usr/bin/env bash
# Installs the Debian packages the build, the application and the tests need.
# Safe to run repeatedly: only missing packages are fetched.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-tools-dev qt6-shadertools-dev libgl-dev libvulkan-dev
  libqt6svg6 libqt6svg6-dev qt6-svg-dev qt6-qpa-plugins qt6-image-formats-plugins
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qtcore qml6-module-qt-labs-platform
  qml6-module-qt-labs-folderlistmodel qml6-module-qttest
  fonts-inter fonts-noto-color-emoji fonts-dejavu-core papirus-icon-theme
  dbus pkexec xvfb xauth rsync
  # Peers and tools of the benchmark scripts (bench-duplicates.sh, walk_bench).
  jdupes rmlint fdupes gdu time bc
  desktop-file-utils appstream dpkg-dev
  e2fsprogs mount
  qt6-pdf-dev libarchive-dev antiword catdoc
  libqt6sql6-sqlite libsqlite3-dev libavformat-dev libavutil-dev
  ripgrep fd-find bc
  qml6-module-qtquick-pdf qt6-multimedia-dev qml6-module-qtmultimedia
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gzip xdg-utils
  libpam0g-dev
  # The performance screen: ping for its speed test, and the peers of
  # scripts/bench-perfmon.sh (stress-ng makes the load, mpstat from sysstat).
  iputils-ping stress-ng sysstat procps xdotool imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
