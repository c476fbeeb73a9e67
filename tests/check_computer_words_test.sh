#!/usr/bin/env bash
# scripts/check-computer-words.sh on a small tree: quiet on texts that speak
# of the computer, and failing, naming each line, on the Mac's names in any
# case: a legend drawn into an exported picture, a startup disk's name, the
# Mac's search index in a log line, a single-quoted QML text.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check-computer-words.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/A"
cat > "$tree/src/A/Clean.cpp" <<'SRC'
// Comments may say Mac; only texts count.
const auto legend = QStringLiteral("YOUR COMPUTER, AT A GLANCE.\n\nMachines and macros are fine.");
const auto font = "BlinkMacSystemFont";
const auto installers = "(x64|arm64|universal|intel|mac|macos)?$";
SRC
printf 'Item { Text { text: "Startup Disk" } Text { text: %s } }\n' "'Don\\'t worry'" > "$tree/src/A/Clean.qml"

fail=0
if ! out=$(bash "$check" "$tree"); then echo "clean tree refused: $out"; fail=1; fi

cat > "$tree/src/A/Legend.cpp" <<'SRC'
const auto legend = QStringLiteral("DECLUTTER YOUR MAC.\n\nTidy it all.");
const auto disk = QStringLiteral("Macintosh HD");
const auto line = QStringLiteral("Processing spotlight Results");
SRC
printf 'Item {\n  Text { text: %s }\n}\n' "'Your mac is clean'" > "$tree/src/A/Single.qml"
if out=$(bash "$check" "$tree"); then echo "Mac words passed: $out"; fail=1; fi
for want in "src/A/Legend.cpp:1:" "src/A/Legend.cpp:2:" "src/A/Legend.cpp:3:" "src/A/Single.qml:2:"; do
    grep -qF "$want" <<<"$out" || { echo "missing: $want"; echo "$out"; fail=1; }
done
[ "$(grep -c '^Names the Mac' <<<"$out")" -eq 4 ] || { echo "unexpected lines:"; echo "$out"; fail=1; }
[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
