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
types=$(mktemp)
trap 'rm -f "$types"' EXIT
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
    while read -r f; do f=${f##*/}; typeFolder[${f%.qml}]=$folder; done < <(find "$src/$folder" -name '*.qml')
    # A registration's type name is its first quoted plain word (the URI has a dot).
    while read -r name; do
        [ -n "$name" ] && typeFolder[$name]=$folder
    done < <(find "$src/$folder" -name '*.cpp' -exec cat {} + | tr '\n' ' ' |
             grep -oE '(qmlRegister[A-Za-z]*|registerSharedSingleton)(<[^>]*>)?\([^;]*' |
             awk 'match($0, /"[A-Za-z][A-Za-z0-9]*"/) { print substr($0, RSTART + 1, RLENGTH - 2) }')
done
# Types declared for QML in App/QmlTypes.h belong to the folder of their class.
declare -A classFolder
while IFS=: read -r header class; do
    header=${header%/*}; classFolder[${class#class }]=${header##*/}
done < <(grep -E '^class [A-Za-z0-9_]+[^;]*$' "$src"/*/*.h 2>/dev/null | grep -oE '^[^:]*:class [A-Za-z0-9_]+')
while read -r class name; do
    [ -n "${classFolder[$class]:-}" ] && typeFolder[$name]=${classFolder[$class]}
done < <(sed -nE 's/^KV_QML_(SHARED|TYPE|GIVEN)\(([A-Za-z0-9_]+).*/\2 \2/p
                  s/^KV_QML_HELPER\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\).*/\1 \2/p' "$src/App/QmlTypes.h" 2>/dev/null)
# One awk pass over every QML file: a process per word made this the slow half.
# Comments and string literals are not uses; inline components shadow.
{
    for folder in "${order[@]}"; do echo "R $folder ${rank[$folder]}"; done
    for name in "${!typeFolder[@]}"; do echo "T $name ${typeFolder[$name]}"; done
} > "$types"
while IFS= read -r line; do report "$line"; done < <(
    find "$src" -name '*.qml' | sort | awk -v src="$src/" -v root="$root/" -v types="$types" '
    BEGIN {
        while ((getline l < types) > 0) {
            split(l, f, " ")
            if (f[1] == "R") rank[f[2]] = f[3] + 0; else typeFolder[f[2]] = f[3]
        }
        close(types)
        strlit = "\"([^\"\\\\]|\\\\.)*\""
    }
    { files[++n] = $0 }
    END {
        for (i = 1; i <= n; i++) {
            file = files[i]
            rel = substr(file, length(src) + 1)
            folder = rel; sub(/\/.*/, "", folder)
            if (!(folder in rank)) continue
            self = file; sub(/.*\//, "", self); sub(/\.qml$/, "", self)
            split("", inline); split("", seen); nw = 0
            while ((getline l < file) > 0) {
                sub(/\/\/.*$/, "", l)
                gsub(strlit, "\"\"", l)
                t = l
                while (match(t, /(^|[^A-Za-z0-9_])component[ \t]+[A-Za-z0-9]+[ \t]*:/)) {
                    c = substr(t, RSTART, RLENGTH); t = substr(t, RSTART + RLENGTH)
                    sub(/^.*component[ \t]+/, "", c); sub(/[ \t]*:$/, "", c)
                    inline[c] = 1
                }
                m = split(l, w, /[^A-Za-z0-9_]+/)
                for (j = 1; j <= m; j++)
                    if (w[j] ~ /^[A-Z][A-Za-z0-9]+$/ && !(w[j] in seen)) { seen[w[j]] = 1; words[++nw] = w[j] }
            }
            close(file)
            for (j = 1; j <= nw; j++) {
                word = words[j]
                if (word == self || (word in inline) || !(word in typeFolder)) continue
                target = typeFolder[word]
                if (rank[target] > rank[folder])
                    print "upward QML use: " folder " -> " target " (" word " in " substr(file, length(root) + 1) ")"
            }
        }
    }')

if [ "$problems" -gt 0 ]; then
    echo "check-layers: $problems problem(s); the order, lowest first: ${order[*]}"
    exit 1
fi
echo "check-layers: no folder uses one above it (${#order[@]} folders)"
