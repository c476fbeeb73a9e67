#!/usr/bin/env bash
# Fails where an errno value is turned into text other than through
# kv::sysError (src/Platform/SysError.h): strerror and its variants, Qt's
# qt_error_string, perror, or a std::error_category's message(). One function
# keeps every message's wording and locale the same.
# Usage: check-error-texts.sh [project root]   (default: this script's project)
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
found=$(cd "$root" && grep -rnE \
    '\b(strerror(_r|_l|name_np|desc_np)?|qt_error_string|perror)[[:space:]]*\(|_category\(\)[[:space:]]*\.[[:space:]]*message[[:space:]]*\(' \
    --include='*.cpp' --include='*.h' src |
    grep -v '^src/Platform/SysError\.h:' |
    grep -vE '^[^:]+:[0-9]+:[[:space:]]*//')
if [ -n "$found" ]; then
    echo "errno turned into text by hand (use kv::sysError from Platform/SysError.h):"
    echo "$found"
    exit 1
fi
exit 0
