#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
phase() { echo "[phase $(date +%s.%N)] $*"; }
phase packages
bash scripts/install-deps.sh --test
BUILD_DIR="${BUILD_DIR:-build}"
# Tests and benchmarks are switched on explicitly: scripts/run.sh configures
# the same folder with them off, and a cached OFF would otherwise stay. The
# build type and flags are the ones run.sh uses (CMakeLists.txt), so what it
# built is reused.
phase configure
cmake -S . -B "$BUILD_DIR" -G Ninja -DKV_BUILD_TESTS=ON -DKV_BUILD_BENCH=ON
phase build-tests
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
phase run-tests
# A build that holds no test fails instead of passing quietly.
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 600 --no-tests=error
phase done
