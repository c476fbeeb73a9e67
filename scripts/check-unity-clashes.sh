#!/usr/bin/env bash
# Finds names that clash when a target's files are compiled together (the
# unity build, KV_UNITY_BUILD): two files' helpers of one name in anonymous
# namespaces, a file's macro or `using` seen by the next. Every file of a
# target is parsed as one translation unit, whatever the batches are today,
# so a clash shows before a new file moves the batch borders onto it.
# The fix: rename the file-local name after its file's subject (`kindOf` in
# DocumentText.cpp became `textKindOf`); a file that must define a macro
# before its first include is kept out of the batches instead
# (SKIP_UNITY_BUILD_INCLUSION, as HeifImage.cpp).
# Usage: check-unity-clashes.sh [build folder] [jobs]   (default: build, 3)
# The folder must have been configured with KV_UNITY_BUILD=ON; the check only
# parses (no code is generated) and needs the generated headers that
# configuring and a build's autogen step write.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
jobs="${2:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One shell command per target: its batch files' includes joined into one
# file, parsed with the batches' own compile command.
python3 - "$build/compile_commands.json" "$work" >"$work/commands" <<'EOF'
import json, os, re, shlex, sys
entries, work = json.load(open(sys.argv[1])), sys.argv[2]
targets = {}
for e in entries:
    if re.search(r'/Unity/unity_\d+_cxx\.cxx$', e['file']):
        targets.setdefault(os.path.dirname(e['file']), []).append(e)
for n, (folder, batch) in enumerate(sorted(targets.items())):
    if len(batch) < 2:
        continue
    whole = os.path.join(work, 'all_%d.cxx' % n)
    with open(whole, 'w') as out:
        for e in sorted(batch, key=lambda e: e['file']):
            out.write(open(e['file']).read())
    args = shlex.split(batch[0]['command'])
    keep, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a in ('-o', '-c', '-MF', '-MT', '-MQ'):
            skip = True
        elif a not in ('-MD', '-MMD'):
            keep.append(a)
    cmd = 'cd %s && %s -fsyntax-only %s' % (shlex.quote(batch[0]['directory']), shlex.join(keep), shlex.quote(whole))
    print('%s\t%s' % (os.path.relpath(folder, os.path.dirname(sys.argv[1])), cmd))
EOF
if [ ! -s "$work/commands" ]; then
    echo "check-unity-clashes: no target in $build has more than one batch (configured with KV_UNITY_BUILD=ON?)" >&2
    exit 2
fi
fails=0
while IFS=$'\t' read -r target cmd; do
    printf '%s\0%s\0' "$target" "$cmd"
done <"$work/commands" | xargs -0 -n2 -P "$jobs" bash -c '
    if ! out=$(bash -c "$1" 2>&1); then
        echo "== $0"; echo "$out" | grep -E "error|note: previous" | head -20; exit 1
    fi' || fails=1
[ "$fails" = 0 ] && echo "check-unity-clashes: no clashes" || { echo "check-unity-clashes: clashes found (see above)"; exit 1; }
