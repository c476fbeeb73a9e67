#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
#   run.sh               build and start
#   run.sh --build-only  build, do not start (scripts/time-setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
phase() { echo "[phase $(date +%s.%N)] $*"; }
phase packages
# What the build needs now; what only the running application needs (fonts,
# Qt's plugins, the programs some features run: a fifth of a new machine's
# install) is installed while it builds, and waited for before it starts.
bash scripts/install-deps.sh --build
. scripts/install-beside.sh
install_beside --run
BUILD_DIR="${BUILD_DIR:-build}"
# The same build type and flags as scripts/test.sh (CMakeLists.txt sets them),
# so that the test command afterwards compiles only the tests. Where the test
# libraries are installed already (as on a developer's machine), the folder
# is configured as the test command configures it, which then need not
# configure it again (Qt's QML set-up alone takes seconds each time); only
# the application is built either way.
phase configure
with_tests=OFF
if bash scripts/install-deps.sh --has-test-libraries; then
    with_tests=ON
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DKV_BUILD_TESTS="$with_tests" -DKV_BUILD_BENCH="$with_tests" -DKV_SANITIZE=OFF
phase build-application
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target kestrelvault
phase run-packages
wait_for_install "what the application needs to run"
phase done
[ "${1:-}" = "--build-only" ] && exit 0
exec "$BUILD_DIR/kestrelvault"
