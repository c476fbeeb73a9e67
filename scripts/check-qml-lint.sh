#!/usr/bin/env bash
# Runs qmllint over every QML file under src/ and fails on a warning that the
# allow-list (scripts/qmllint-allow.txt) does not hold: the list names, per
# file and kind of warning, how many are known and why they stay. A kind is
# the warning's text with the names in quotes left out, so that one entry
# covers "Property "x" not found on type "T"" for every x and T. The check
# also fails when a file has fewer of a kind than listed, until the count in
# the list is lowered to match: an allowance only shrinks.
# Usage: check-qml-lint.sh <build folder> [project root]
# The build folder must hold the QML modules' descriptions (qml/Kestrelvault
# and qml/Kestrelvault/Core), which any build of the application writes.
set -uo pipefail
build="${1:?usage: check-qml-lint.sh <build folder> [project root]}"
root="${2:-$(cd "$(dirname "$0")/.." && pwd)}"
allow="$root/scripts/qmllint-allow.txt"
qmllint="${QMLLINT:-/usr/lib/qt6/bin/qmllint}"
[ -x "$qmllint" ] || qmllint=$(command -v qmllint6 || command -v qmllint || true)
if [ -z "$qmllint" ]; then
    echo "check-qml-lint: qmllint not found (qt6-declarative-dev-tools)" >&2
    exit 2
fi
build=$(cd "$build" 2>/dev/null && pwd) || { echo "check-qml-lint: no build folder ${1}" >&2; exit 2; }
if [ ! -f "$build/qml/Kestrelvault/Core/qmldir" ]; then
    echo "check-qml-lint: $build/qml/Kestrelvault/Core/qmldir missing: build the application first" >&2
    exit 2
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
cd "$root" || exit 2
mapfile -t files < <(find src -name '*.qml' | sort)
# qmllint's own exit status only says that something was found.
"$qmllint" -I "$build/qml" --json "$out" "${files[@]}" >/dev/null 2>&1
if [ ! -s "$out" ]; then
    echo "check-qml-lint: qmllint wrote no report" >&2
    exit 2
fi
python3 - "$out" "$allow" "$(pwd -P)" <<'PY'
import collections, json, re, sys

report, allow_path, top = sys.argv[1], sys.argv[2], sys.argv[3].rstrip("/") + "/"

def kind(message):
    text = message.split("\n")[0].strip()
    text = re.sub(r'"[^"]*"', '"…"', text)
    return re.sub(r"'[^']*'", "'…'", text)

found = collections.Counter()
for f in json.load(open(report))["files"]:
    for w in f["warnings"]:
        if w["type"] in ("warning", "critical"):
            found[(f["filename"].removeprefix(top), kind(w["message"]))] += 1

allowed = {}
why = None
for number, line in enumerate(open(allow_path, encoding="utf-8"), 1):
    line = line.rstrip("\n")
    if not line.strip() or line.startswith("#"):
        continue
    if line.startswith("why: "):
        why = line[5:].strip()
        continue
    parts = line.split("\t")
    if len(parts) != 3 or not parts[1].isdigit() or not why:
        sys.exit(f"check-qml-lint: {allow_path}:{number}: want 'file<TAB>count<TAB>kind' under a 'why:' line")
    # A file may have warnings of one kind for more than one reason: the
    # entries under each why add up.
    allowed[(parts[0], parts[2])] = allowed.get((parts[0], parts[2]), 0) + int(parts[1])

new = [(k, n, allowed.get(k, 0)) for k, n in sorted(found.items()) if n > allowed.get(k, 0)]
for (path, what), n, known in new:
    print(f"{path}: {n - known} new: {what}")
gone = [(k, n, found.get(k, 0)) for k, n in sorted(allowed.items()) if found.get(k, 0) < n]
for (path, what), known, n in gone:
    print(f"{path}: {n} left of {known} listed: {what}")
total = sum(found.values())
if new:
    print(f"check-qml-lint: {sum(n - k for _, n, k in new)} warnings not in scripts/qmllint-allow.txt "
          "(fix them, or list them there with why)")
if gone:
    # Room left in an allowance would let a new warning of that kind in
    # unseen, so a count that fell has to come down with it.
    print(f"check-qml-lint: {sum(k - n for _, k, n in gone)} fewer warnings than scripts/qmllint-allow.txt "
          "allows: lower the count there (or delete the line when none are left)")
if new or gone:
    print(f"check-qml-lint: {total} warnings found")
    sys.exit(1)
print(f"check-qml-lint: {total} known warnings in {len({p for p, _ in found})} files, none new")
PY
