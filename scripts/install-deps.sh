#!/usr/bin/env bash
# Installs the Debian packages this project needs. Safe to run repeatedly:
# only missing packages are fetched (so every name is a real package, never
# a virtual one, which dpkg never lists as installed).
#   install-deps.sh            what building and running the application need
#   install-deps.sh --build    only what building it needs
#   install-deps.sh --run      only what running it needs and its build does
#                              not (scripts/run.sh installs them while the
#                              application builds)
#   install-deps.sh --test     that, plus the test and benchmark libraries and
#                              the tools the tests run
#   install-deps.sh --test-build  what building the tests and benchmarks
#                              needs: the first list and the test libraries
#   install-deps.sh --has-test-libraries  installs nothing: exits 0 when
#                              the test and benchmark libraries (those of
#                              --test-build beyond the first list) are
#                              installed, 1 when not (scripts/run.sh)
#   install-deps.sh --test-run    only the tools the tests run, which the
#                              build does not need (scripts/test.sh installs
#                              them while the tests build)
#   install-deps.sh --bench    that of --test, plus the peer tools the benchmark
#                              scripts compare with
#   install-deps.sh --package  what building the application needs, plus the
#                              package checks (scripts/build-deb.sh)
# A package is listed where a command needs it: what only the benchmark
# scripts or the package checks run is not installed for the test command
# (docs/performance.md: the packages of the README's commands).
# Each list keeps one package per line, in alphabetical order within its
# group, so that additions from parallel work merge without conflicts.
set -euo pipefail

# Building, and what running needs of it too.
BUILD_PACKAGES=(
  # Tool chain
  cmake
  g++
  git
  mold
  ninja-build
  pkg-config
  # Libraries and Qt modules the program builds against and loads
  libarchive-dev
  libavcodec-dev
  libavformat-dev
  libavutil-dev
  libgl-dev
  libheif-dev
  libopencv-core-dev
  libopencv-imgproc-dev
  libpam0g-dev
  libqt6svg6
  libsecret-1-dev
  libsqlite3-dev
  libswscale-dev
  libvulkan-dev
  libzstd-dev
  zlib1g-dev
  qml6-module-qt-labs-folderlistmodel
  qml6-module-qt-labs-platform
  qml6-module-qtcore
  qml6-module-qtmultimedia
  qml6-module-qtqml
  qml6-module-qtqml-models
  qml6-module-qtqml-workerscript
  qml6-module-qtquick
  qml6-module-qtquick-controls
  qml6-module-qtquick-dialogs
  qml6-module-qtquick-layouts
  qml6-module-qtquick-pdf
  qml6-module-qtquick-shapes
  qml6-module-qtquick-templates
  qml6-module-qtquick-window
  qml6-module-qttexttospeech
  qml6-module-qtwebengine
  qt6-base-dev
  qt6-base-dev-tools
  qt6-declarative-dev
  qt6-declarative-dev-tools
  qt6-multimedia-dev
  qt6-pdf-dev
  qt6-qpa-plugins
  qt6-shadertools-dev
  qt6-speech-dev
  qt6-svg-dev
  qt6-webengine-dev
)

# What only running the application needs: nothing the build reads or runs
# (the build renders the icon with Qt's own offscreen platform and its SVG
# plugin, both in the libraries above).
RUN_PACKAGES=(
  # Plugins Qt loads
  libqt6sql6-sqlite
  qt6-image-formats-plugins
  qt6-speech-flite-plugin
  # Fonts
  fonts-dejavu-core
  fonts-inter
  fonts-noto-color-emoji
  # Programs the application runs for some features
  antiword
  catdoc
  flite
  gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good
  gzip
  iputils-ping
  pkexec
  xdg-utils
)

# The tests' and the benchmarks' build.
TEST_BUILD_PACKAGES=(
  libbenchmark-dev
  libgmock-dev
  libgtest-dev
)

# What the tests run, and nothing builds against.
TEST_RUN_PACKAGES=(
  # Demuxers a desktop often has, which would follow a playlist in a file
  gstreamer1.0-plugins-bad
  # Headless display and window manager, test drives, pictures, icons
  e2fsprogs
  libglib2.0-bin
  libheif-examples
  mount
  openbox
  papirus-icon-theme
  x11-utils
  xvfb
  # The install check (desktop entry and metainfo validators) and qmllint's report
  appstream
  desktop-file-utils
  python3
)

# Peer tools and helpers of the benchmark scripts.
BENCH_PACKAGES=(
  bc
  fd-find
  fdupes
  gdu
  jdupes
  procps
  ripgrep
  rmlint
  rsync
  stress-ng
  sysstat
  time
)

# The Debian package's build and checks (scripts/build-deb.sh).
PACKAGE_PACKAGES=(
  appstream
  desktop-file-utils
  dpkg-dev
  lintian
)

PACKAGES=("${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}")
check_only=""
case "${1:-}" in
  --has-test-libraries) PACKAGES=("${TEST_BUILD_PACKAGES[@]}"); check_only=yes ;;
  --build) PACKAGES=("${BUILD_PACKAGES[@]}") ;;
  --run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  --test) PACKAGES+=("${TEST_BUILD_PACKAGES[@]}" "${TEST_RUN_PACKAGES[@]}") ;;
  --test-build) PACKAGES+=("${TEST_BUILD_PACKAGES[@]}") ;;
  --test-run) PACKAGES=("${TEST_RUN_PACKAGES[@]}") ;;
  --bench) PACKAGES+=("${TEST_BUILD_PACKAGES[@]}" "${TEST_RUN_PACKAGES[@]}" "${BENCH_PACKAGES[@]}") ;;
  --package) PACKAGES+=("${PACKAGE_PACKAGES[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--build|--run|--test|--test-build|--has-test-libraries|--test-run|--bench|--package]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ -z "$check_only" ] || exit $(( ${#missing[@]} > 0 ))

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # On a busy machine another apt run may hold the lock: wait for it.
  lock=(-o DPkg::Lock::Timeout=600)
  install() { $SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"; }
  # The package lists are fetched again only when none was written in the
  # last hour: the test command after the run command would otherwise spend
  # its first seconds fetching the lists the run command has just fetched. (A
  # list apt found unchanged may keep its old time, which errs towards
  # fetching.) Should the lists be stale all the same (a package replaced on
  # the mirror), the install fails and runs once more on fresh lists.
  lists=/var/lib/apt/lists
  if [ -n "$(find "$lists" -maxdepth 1 -name '*Packages*' -cmin -60 -print -quit 2>/dev/null)" ]; then
    install || { $SUDO apt-get "${lock[@]}" update -qq && install; }
  else
    $SUDO apt-get "${lock[@]}" update -qq
    install
  fi
fi
