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
deps_log="$(mktemp "${TMPDIR:-/tmp}/kv-run-packages-XXXXXX.log")"
bash scripts/install-deps.sh --run >"$deps_log" 2>&1 &
deps_pid=$!
# A failed build still lets the install finish: an apt run stopped halfway
# leaves the package database for the user to mend. Its log stays only when
# it failed.
trap 'wait "$deps_pid" 2>/dev/null && rm -f "$deps_log" || true' EXIT
BUILD_DIR="${BUILD_DIR:-build}"
# The same build type and flags as scripts/test.sh (CMakeLists.txt sets them),
# so that the test command afterwards compiles only the tests. Where the test
# libraries are installed already (as on a developer's machine), the folder
# is configured as the test command configures it, which then need not
# configure it again (Qt's QML set-up alone takes seconds each time); only
# the application is built either way.
phase configure
with_tests=OFF
if dpkg-query -W -f='${Status}\n' libgtest-dev libgmock-dev libbenchmark-dev 2>/dev/null |
    grep -c "install ok installed" | grep -qx 3; then
    with_tests=ON
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DKV_BUILD_TESTS="$with_tests" -DKV_BUILD_BENCH="$with_tests" -DKV_SANITIZE=OFF
phase build-application
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target kestrelvault
phase run-packages
if ! wait "$deps_pid"; then
    cat "$deps_log" >&2
    echo "installing what the application needs to run failed (scripts/install-deps.sh --run)" >&2
    exit 1
fi
trap - EXIT
rm -f "$deps_log"
phase done
[ "${1:-}" = "--build-only" ] && exit 0
exec "$BUILD_DIR/kestrelvault"
