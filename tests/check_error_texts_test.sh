#!/usr/bin/env bash
# scripts/check-error-texts.sh on a small tree: quiet on a clean one (sysError
# itself, a comment naming strerror); each planted spelling fails it, named.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check-error-texts.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/Platform" "$tree/src/Files"
printf 'inline QString sysError(int e) { return QString::fromLocal8Bit(std::strerror(e)); }\n' \
    > "$tree/src/Platform/SysError.h"
printf '// Never std::strerror(errno) here.\nQString why() { return sysError(errno); }\n' > "$tree/src/Files/Ok.cpp"
fail=0
if ! out=$(bash "$check" "$tree"); then echo "clean tree refused: $out"; fail=1; fi
spellings=(
    'QString::fromLocal8Bit(std::strerror(errno))'
    'QString::fromUtf8(strerror(err))'
    'strerror_r(err, buf, sizeof buf)'
    'qt_error_string(errno)'
    'perror("open")'
    'std::generic_category().message(err)'
    'std::system_category() .message(err)'
)
for s in "${spellings[@]}"; do
    printf 'void f() { auto t = %s; }\n' "$s" > "$tree/src/Files/Planted.cpp"
    if out=$(bash "$check" "$tree"); then echo "passed: $s"; fail=1
    else grep -qF "src/Files/Planted.cpp:1:" <<<"$out" || { echo "not named: $s"; echo "$out"; fail=1; }
    fi
done
[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
