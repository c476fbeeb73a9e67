#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless.
#   test.sh             the default build in build/
#   test.sh --sanitize  every test built with AddressSanitizer and
#                       UndefinedBehaviorSanitizer, in build-asan/
#                       (docs/reliability.md)
set -euo pipefail
cd "$(dirname "$0")/.."
SANITIZE=OFF
case "${1:-}" in
    "") ;;
    --sanitize) SANITIZE=ON ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac
phase() { echo "[phase $(date +%s.%N)] $*"; }
phase packages
# What the build needs now; the tools only the tests run (a display server,
# a window manager, the icon theme, whose install alone takes most of a
# minute) are installed while the tests build, and waited for before they
# run.
bash scripts/install-deps.sh --test-build
. scripts/install-beside.sh
install_beside --test-run
if [ "$SANITIZE" = ON ]; then
    BUILD_DIR="${BUILD_DIR:-build-asan}"
    BENCH=OFF
    # The first report stops the test with its stack. Leaks are not looked
    # for: Qt's own allocations still held at exit (paint engines, images)
    # fail every window test, with stacks cut short inside Qt.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:detect_stack_use_after_return=1:check_initialization_order=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    # Every limit grows with the sanitizer's slowdown (the tests' own are
    # scaled by CMake: KV_TEST_TIMEOUT_SCALE).
    TIMEOUT_SCALE=5
else
    BUILD_DIR="${BUILD_DIR:-build}"
    BENCH=ON
    TIMEOUT_SCALE=1
fi
# Tests and benchmarks are switched on explicitly: scripts/run.sh configures
# the same folder with them off where the test libraries were not installed
# yet, and a cached OFF would otherwise stay. The build type and flags are
# the ones run.sh uses (CMakeLists.txt), so what it built is reused. A folder
# configured so already is not configured again: the build below configures
# it anew itself when a CMakeLists.txt changed.
phase configure
cache="$BUILD_DIR/CMakeCache.txt"
if ! { [ -f "$cache" ] && grep -qx "KV_BUILD_TESTS:BOOL=ON" "$cache" &&
       grep -qx "KV_BUILD_BENCH:BOOL=$BENCH" "$cache" && grep -qx "KV_SANITIZE:BOOL=$SANITIZE" "$cache"; }; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DKV_BUILD_TESTS=ON -DKV_BUILD_BENCH="$BENCH" -DKV_SANITIZE="$SANITIZE"
fi
phase build-tests
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
phase test-tools
wait_for_install "the tools the tests run"
export QT_QPA_PLATFORM=offscreen
# The tests make and drop many window-sized pictures. glibc would give each
# back to the system and fault in fresh pages for the next one, and on a
# virtual machine page faults are dear, the more so with every core at
# work: the heap keeps that memory instead, on huge pages where it can (a
# fifth of the tests' processor time, docs/performance.md).
export GLIBC_TUNABLES="${GLIBC_TUNABLES:-glibc.malloc.hugetlb=1:glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=33554432:glibc.malloc.top_pad=67108864}"
phase run-tests
# The run's own stream is kept in a file of its own: CTest's LastTest.log
# belongs to the build folder, and another CTest run there (a check, a
# single test) replaces it, so a failure's output read back from it was
# another run's or none.
mkdir -p "$BUILD_DIR/Testing"
runlog="$(mktemp "$BUILD_DIR/Testing/run-XXXXXX.log")"
# Each window-test entry asks CTest for a core of its own and runs on it
# alone (tests/CMakeLists.txt: ONE_CORE): the cores this command may run
# on, one entry at a time each.
# (An absolute path: CTest reads it from inside the build folder.)
cores="$(cd "$BUILD_DIR/Testing" && pwd)/cores.json"
ids=""
IFS=, read -ra ranges < <(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
for range in "${ranges[@]}"; do
    for ((cpu = ${range%-*}; cpu <= ${range#*-}; cpu++)); do
        ids+="${ids:+,}{\"id\":\"$cpu\",\"slots\":1}"
    done
done
printf '{"version":{"major":1,"minor":0},"local":[{"cores":[%s]}]}\n' "$ids" >"$cores"
status=0
# A failed entry runs a whole suite: CTest keeps up to 1 MB of what it
# printed, cutting from the middle, so both its first and its last failures
# (and the runner's list of them) stay.
# A build that holds no test fails instead of passing quietly. The whole
# window stress is a run of its own (`ctest -L stress`, docs/reliability.md):
# here its stints run side by side instead.
ctest --test-dir "$BUILD_DIR" --output-on-failure --test-output-size-failed 1048576 --test-output-truncation middle \
    --parallel "$(nproc)" --resource-spec-file "$cores" --timeout $((600 * TIMEOUT_SCALE)) --no-tests=error -LE stress 2>&1 | tee "$runlog" || status=$?
if [ "$status" -ne 0 ]; then
    # The failures' own lines again at the end, where a log's tail shows
    # them: each failed assertion with what it printed.
    echo "---- what the failed tests printed (this run's output, kept in $runlog) ----"
    grep -E -A14 ': Failure$|did not start|Xvfb did not|terminate called|Segmentation|Aborted|\*\*\*Timeout|\*\*\*Exception' "$runlog" |
        grep -v -E '^\s*$' | tail -n 80 || true
    exit "$status"
fi
rm -f "$runlog"
phase done
