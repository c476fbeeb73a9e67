#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
# The same build type and flags as scripts/test.sh (CMakeLists.txt sets them),
# so that the test command afterwards compiles only the tests.
cmake -S . -B "$BUILD_DIR" -G Ninja -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target kestrelvault
exec "$BUILD_DIR/kestrelvault"
