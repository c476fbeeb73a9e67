#!/usr/bin/env bash
# scripts/check-qml-lint.sh on a copy of the QML tree: the copy as it is
# passes, and an unqualified read planted in a file that has listed ones of
# its own, or in a new file, fails it with that file named and nothing else;
# an allowance above what a file has fails it too, asking for the count to
# be lowered.
# Each case lints the whole tree once, so CTest runs them side by side.
# Usage: check_qml_lint_test.sh <build folder> <unchanged|planted-in-listed|planted-in-new|allowance-above-found>
set -uo pipefail
build="${1:?usage: check_qml_lint_test.sh <build folder> <case>}"
case="${2:?usage: check_qml_lint_test.sh <build folder> <case>}"
root="$(cd "$(dirname "$0")/.." && pwd)"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts"
cp "$root/scripts/qmllint-allow.txt" "$tree/scripts/"
(cd "$root" && find src -name '*.qml' -exec cp --parents -t "$tree" {} +)
check() { bash "$root/scripts/check-qml-lint.sh" "$build" "$tree"; }
# The check fails and names exactly one new warning: `want`.
refused_with() {
    local want="$1" out
    if out=$(check); then echo "passed a planted warning ($want)"; return 1; fi
    local found
    found=$(grep -F ' new: ' <<<"$out")
    [ "$found" = "$want" ] || { echo "want only: $want"; echo "$out"; return 1; }
}
fail=0
case "$case" in
unchanged)
    out=$(check) || { echo "unchanged tree refused:"; echo "$out"; fail=1; } ;;
planted-in-listed)
    # One more of a kind the list already holds for this file.
    listed=$(grep -m1 -P '^src/\S+\.qml\t\d+\tUnqualified access$' "$tree/scripts/qmllint-allow.txt" | cut -f1)
    sed -i '$ s/^}$/    QtObject { property int planted: plantedName }\n}/' "$tree/$listed"
    refused_with "$listed: 1 new: Unqualified access" || fail=1 ;;
planted-in-new)
    # A new file, which the list cannot know.
    printf 'import QtQuick\nItem { width: plantedName }\n' > "$tree/src/Controls/Planted.qml"
    refused_with "src/Controls/Planted.qml: 1 new: Unqualified access" || fail=1 ;;
allowance-above-found)
    # One more allowed than the file has: the room left must be taken back.
    # A file listed once for the kind, so that its line is its whole allowance.
    line=$(grep -nP '^src/\S+\.qml\t\d+\tUnqualified access$' "$tree/scripts/qmllint-allow.txt" \
           | awk -F'\t' '{ split($1, a, ":"); n[a[2]]++; l[a[2]] = $0; o[++k] = a[2] }
                         END { for (i = 1; i <= k; i++) if (n[o[i]] == 1) { print l[o[i]]; exit } }')
    number=${line%%:*}
    IFS=$'\t' read -r listed count what <<<"${line#*:}"
    sed -i "${number}s/\t${count}\t/\t$((count + 1))\t/" "$tree/scripts/qmllint-allow.txt"
    if out=$(check); then
        echo "passed an allowance above the warnings found ($listed)"; fail=1
    else
        grep -qF "$listed: $count left of $((count + 1)) listed: $what" <<<"$out" \
            || { echo "want $listed named with $count left of $((count + 1))"; echo "$out"; fail=1; }
        grep -qF "lower the count there" <<<"$out" || { echo "want the advice to lower the count"; echo "$out"; fail=1; }
        ! grep -qF ' new: ' <<<"$out" || { echo "want no new warnings"; echo "$out"; fail=1; }
    fi ;;
*) echo "unknown case: $case" >&2; exit 2 ;;
esac
[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
