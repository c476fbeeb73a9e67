#!/usr/bin/env bash
# scripts/check-layers.sh on a small tree: quiet on a clean one, and on an
# upward include, an upward QML use and an unlisted folder it fails naming each.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check-layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/Low" "$tree/src/High"
printf 'add_subdirectory(Low)\nadd_subdirectory(High)\nadd_subdirectory(App)\n' > "$tree/src/CMakeLists.txt"
printf '#include "Low/Base.h"\n' > "$tree/src/High/Top.cpp"
printf 'void reg() { qmlRegisterType<Top>("Kestrelvault.Core", 1, 0,\n  "TopModel"); }\n' > "$tree/src/High/HighQml.cpp"
printf 'Item { Base {} }\n' > "$tree/src/High/TopView.qml"
# A type declared for QML in App/QmlTypes.h belongs to its class's folder.
mkdir -p "$tree/src/App"
printf 'class HighService : public QObject {\n};\n' > "$tree/src/High/HighService.h"
printf 'class HighService;\n' > "$tree/src/Low/Forward.h"
printf 'KV_QML_SHARED(HighService)\nKV_QML_HELPER(HighRulesQml, HighRules)\n' > "$tree/src/App/QmlTypes.h"
printf 'class HighRulesQml : public QObject {\n};\n' > "$tree/src/High/HighRules.h"
printf 'Item { component TopView: Item {}\n  // TopModel\n  Text { text: "TopModel" }\n  TopView {} }\n' > "$tree/src/Low/Base.qml"

fail=0
if ! out=$(bash "$check" "$tree"); then echo "clean tree refused: $out"; fail=1; fi

printf '#include "High/Top.h"\n' > "$tree/src/Low/Base.cpp"
printf 'Item { TopView {} }\n' > "$tree/src/Low/Uses.qml"
printf 'Item { TopModel {} }\n' > "$tree/src/Low/UsesModel.qml"
printf 'Item { x: HighService.x + HighRules.y }\n' > "$tree/src/Low/UsesService.qml"
mkdir "$tree/src/Stray"
if out=$(bash "$check" "$tree"); then echo "upward edges passed: $out"; fail=1; fi
for want in "upward include: Low -> High (src/Low/Base.cpp:1)" \
            "upward QML use: Low -> High (TopView in src/Low/Uses.qml)" \
            "upward QML use: Low -> High (TopModel in src/Low/UsesModel.qml)" \
            "upward QML use: Low -> High (HighService in src/Low/UsesService.qml)" \
            "upward QML use: Low -> High (HighRules in src/Low/UsesService.qml)" \
            "src/Stray is not in the layer order"; do
    grep -qF "$want" <<<"$out" || { echo "missing: $want"; echo "$out"; fail=1; }
done
[ "$(grep -c '^upward' <<<"$out")" -eq 5 ] || { echo "unexpected lines:"; echo "$out"; fail=1; }
[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
