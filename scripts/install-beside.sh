# shellcheck shell=bash
# Sourced by scripts/run.sh and scripts/test.sh: a package install that runs
# while they build.
#   install_beside <install-deps.sh flag>  starts it in the background
#   wait_for_install <what it installs>    waits for it; when it failed,
#                                          prints its log and exits
# A failed build still lets the install finish: an apt run stopped halfway
# leaves the package database for the user to mend. Its log stays only when
# it failed.
install_beside() {
    deps_flag="$1"
    deps_log="$(mktemp "${TMPDIR:-/tmp}/kv-packages-XXXXXX.log")"
    bash scripts/install-deps.sh "$deps_flag" >"$deps_log" 2>&1 &
    deps_pid=$!
    trap 'wait "$deps_pid" 2>/dev/null && rm -f "$deps_log" || true' EXIT
}

wait_for_install() {
    if ! wait "$deps_pid"; then
        cat "$deps_log" >&2
        echo "installing $1 failed (scripts/install-deps.sh $deps_flag)" >&2
        exit 1
    fi
    trap - EXIT
    rm -f "$deps_log"
}
