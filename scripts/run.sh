#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
#   run.sh               build and start
#   run.sh --build-only  build, do not start (scripts/time-setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
phase() { echo "[phase $(date +%s.%N)] $*"; }
phase packages
bash scripts/install-deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
# The same build type and flags as scripts/test.sh (CMakeLists.txt sets them),
# so that the test command afterwards compiles only the tests.
phase configure
cmake -S . -B "$BUILD_DIR" -G Ninja -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF
phase build-application
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target kestrelvault
phase done
[ "${1:-}" = "--build-only" ] && exit 0
exec "$BUILD_DIR/kestrelvault"
