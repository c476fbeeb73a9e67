#!/usr/bin/env bash
# Fails when a settings key is spelled as a string outside the key table
# (src/Platform/SettingsKeys.h): C++ reads and writes keys through the
# table's names, QML through the typed Settings singleton's properties.
# Usage: check-settings-keys.sh [project root]   (default: this script's project)
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
table="$root/src/Platform/SettingsKeys.h"
mapfile -t keys < <(sed -nE 's/^[[:space:]]*X\(([A-Za-z][A-Za-z0-9_]*)[,)].*/\1/p' "$table")
if [ "${#keys[@]}" -eq 0 ]; then
    echo "check-settings-keys: no keys found in $table" >&2
    exit 2
fi
pattern=$(printf '"%s"|' "${keys[@]}")
pattern="(${pattern%|})"
# Comments may name a key, and a control may carry a key's name as its
# objectName. The important-items profile's JSON has a field of its own
# called "hasCompletedSetup".
found=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.qml' "$pattern" "$root/src" |
        grep -v "^$table:" |
        grep -vE '^[^:]*:[0-9]+:[[:space:]]*(//|\*)' |
        grep -vE '^[^:]*:[0-9]+:[[:space:]]*objectName:[[:space:]]*"[A-Za-z]+"[[:space:]]*$' |
        grep -vE '^[^:]*/ImportantItemsProfileManager\.cpp:[0-9]+:.*"hasCompletedSetup"')
if [ -n "$found" ]; then
    echo "$found" | sed "s|^$root/||"
    echo "check-settings-keys: settings keys spelled outside src/Platform/SettingsKeys.h (use its names)"
    exit 1
fi
echo "check-settings-keys: ${#keys[@]} keys, each spelled only in the table"
