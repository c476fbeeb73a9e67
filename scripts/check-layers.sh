#!/usr/bin/env bash
# Fails when a source folder uses a folder above it (docs/layers.md).
# The order is the add_subdirectory order of src/CMakeLists.txt, lowest first.
# Checked: C++ includes of the form "Folder/…" under src/, and QML files that
# use a type (a QML file's name or a C++ registration) of a higher folder.
# Tests may include anything and are not read.
# Usage: check-layers.sh [project root]   (default: this script's project)
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
src="$root/src"

mapfile -t order < <(sed -nE 's/^[[:space:]]*add_subdirectory\(([A-Za-z]+)\).*/\1/p' "$src/CMakeLists.txt")
if [ "${#order[@]}" -eq 0 ]; then
    echo "check-layers: no folders listed in $src/CMakeLists.txt" >&2
    exit 2
fi
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

problems=0
report() { echo "$1"; problems=$((problems + 1)); }

for dir in "$src"/*/; do
    folder=$(basename "$dir")
    [ -n "${rank[$folder]+x}" ] || report "src/$folder is not in the layer order of src/CMakeLists.txt"
done

# C++: every `#include "Folder/…"` (or <Folder/…>) that names a source folder.
while IFS=: read -r file line target; do
    folder=${file#"$src"/}; folder=${folder%%/*}
    [ -n "${rank[$folder]+x}" ] && [ -n "${rank[$target]+x}" ] || continue
    if [ "${rank[$target]}" -gt "${rank[$folder]}" ]; then
        report "upward include: $folder -> $target (${file#"$root"/}:$line)"
    fi
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][A-Za-z]+/' "$src" |
         sed -E 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([A-Za-z]+)\/.*/\1:\2:\3/')

# QML: the module is flat, so a type's folder is where its file or its
# registration lives.
declare -A typeFolder
for folder in "${order[@]}"; do
    [ -d "$src/$folder" ] || continue
    while read -r f; do typeFolder[$(basename "$f" .qml)]=$folder; done < <(find "$src/$folder" -name '*.qml')
    # A registration's type name is its first quoted plain word (the URI has a dot).
    while read -r call; do
        name=$(grep -oE '"[A-Za-z][A-Za-z0-9]*"' <<<"$call" | head -1 | tr -d '"')
        [ -n "$name" ] && typeFolder[$name]=$folder
    done < <(find "$src/$folder" -name '*.cpp' -exec cat {} + | tr '\n' ' ' |
             grep -oE '(qmlRegister[A-Za-z]*|registerSharedSingleton)(<[^>]*>)?\([^;]*')
done
while read -r file; do
    folder=${file#"$src"/}; folder=${folder%%/*}
    [ -n "${rank[$folder]+x}" ] || continue
    self=$(basename "$file" .qml)
    # Comments and string literals are not uses; inline components shadow.
    text=$(sed -E 's://.*$::; s/"([^"\\]|\\.)*"/""/g' "$file")
    inline=$(grep -oE '\bcomponent[[:space:]]+[A-Za-z0-9]+[[:space:]]*:' <<<"$text" | awk '{print $2}' | tr -d ':')
    while read -r word; do
        [ "$word" = "$self" ] && continue
        target=${typeFolder[$word]:-}
        [ -n "$target" ] || continue
        grep -qxF "$word" <<<"$inline" && continue
        if [ "${rank[$target]}" -gt "${rank[$folder]}" ]; then
            report "upward QML use: $folder -> $target ($word in ${file#"$root"/})"
        fi
    done < <(grep -oE '\b[A-Z][A-Za-z0-9]+\b' <<<"$text" | sort -u)
done < <(find "$src" -name '*.qml' | sort)

if [ "$problems" -gt 0 ]; then
    echo "check-layers: $problems problem(s); the order, lowest first: ${order[*]}"
    exit 1
fi
echo "check-layers: no folder uses one above it (${#order[@]} folders)"
