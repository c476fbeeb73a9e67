#!/usr/bin/env bash
# Builds the Debian package in build-release/ (Release build, no tests) and
# checks it (scripts/check-install.sh, with lintian).
# Install it with: apt install ./build-release/kestrelvault_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --package
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF
cmake --build build-release --parallel "${JOBS:-4}"
(cd build-release && cpack -G DEB)
deb="$(ls -1t build-release/*.deb | head -n 1)"
bash scripts/check-install.sh build-release "$deb"
echo "$deb"
