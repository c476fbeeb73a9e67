#!/usr/bin/env bash
# scripts/check-qml-lint.sh on a copy of the QML tree: the copy as it is
# passes, and an unqualified read planted in a file that has listed ones of
# its own, or in a new file, fails it with the file named.
# Usage: check_qml_lint_test.sh <build folder>
set -uo pipefail
build="${1:?usage: check_qml_lint_test.sh <build folder>}"
root="$(cd "$(dirname "$0")/.." && pwd)"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts"
cp "$root/scripts/qmllint-allow.txt" "$tree/scripts/"
(cd "$root" && find src -name '*.qml' -exec cp --parents -t "$tree" {} +)
check() { bash "$root/scripts/check-qml-lint.sh" "$build" "$tree"; }
fail=0
if ! out=$(check); then echo "unchanged tree refused:"; echo "$out"; fail=1; fi

# One more of a kind the list already holds for this file.
listed=$(grep -m1 -P '^src/\S+\.qml\t\d+\tUnqualified access$' "$tree/scripts/qmllint-allow.txt" | cut -f1)
cp "$tree/$listed" "$tree/$listed.orig"
sed -i '$ s/^}$/    QtObject { property int planted: plantedName }\n}/' "$tree/$listed"
if out=$(check); then echo "passed a planted warning in $listed"; fail=1
else grep -qF "$listed: 1 new: Unqualified access" <<<"$out" || { echo "not named: $listed"; echo "$out"; fail=1; }
fi
mv "$tree/$listed.orig" "$tree/$listed"

# A new file, which the list cannot know.
printf 'import QtQuick\nItem { width: plantedName }\n' > "$tree/src/Controls/Planted.qml"
if out=$(check); then echo "passed a planted warning in a new file"; fail=1
else grep -qF "src/Controls/Planted.qml: 1 new: Unqualified access" <<<"$out" || { echo "not named: Planted.qml"; echo "$out"; fail=1; }
fi
[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
