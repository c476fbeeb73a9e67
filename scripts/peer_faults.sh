#!/usr/bin/env bash
# What the standard tools do in the faults the reliability tests inject:
# a drive mounted inside a folder that is deleted, an item edited while it
# is moved to another drive, a move killed part-way, and a move to a drive
# that is no longer mounted. Needs root (it mounts tmpfs drives) and rsync.
# Prints one line per case; docs/reliability.md records the outcome.
set -uo pipefail

[ "$(id -u)" -eq 0 ] || { echo "needs root to mount tmpfs drives" >&2; exit 1; }
command -v rsync >/dev/null || { echo "needs rsync (scripts/install-deps.sh --bench)" >&2; exit 1; }

work=$(mktemp -d)
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
drive() { mkdir -p "$1"; mount -t tmpfs -o size=${2:-256m} tmpfs "$1"; mounts+=("$1"); }
say() { printf '%-58s %s\n' "$1" "$2"; }

# 1. A folder holding a mounted drive, deleted for good.
for tool in "rm -r" "rm -r --one-file-system"; do
  d="$work/del-${tool// /}"; mkdir -p "$d/project"; echo mine > "$d/project/a.txt"
  drive "$d/project/usb" 4m; echo theirs > "$d/project/usb/photo.jpg"
  $tool "$d/project" 2>/dev/null
  [ -f "$d/project/usb/photo.jpg" ] && say "$tool, drive mounted inside" "drive's files kept" \
                                     || say "$tool, drive mounted inside" "drive's files DELETED"
done

# 2. An item edited while it is moved to another drive: 4 bytes at the
#    start of a 100 MB file are rewritten once the copy is under way.
for tool in mv rsync; do
  drive "$work/dst2-$tool"
  src="$work/src2-$tool"; mkdir -p "$src"
  head -c 100000000 /dev/zero > "$src/big.bin"
  case $tool in
    mv) mv "$src/big.bin" "$work/dst2-$tool/big.bin" 2>/dev/null & ;;
    rsync) rsync --remove-source-files "$src/big.bin" "$work/dst2-$tool/big.bin" 2>/dev/null & ;;
  esac
  pid=$!; sleep 0.03; printf 'EDIT' | dd of="$src/big.bin" conv=notrunc status=none; wait $pid
  if [ -f "$src/big.bin" ]; then say "$tool, source edited during the copy" "original kept"
  elif [ "$(head -c 4 "$work/dst2-$tool/big.bin" | tr -d '\0')" = EDIT ]; then say "$tool, source edited during the copy" "edit carried over"
  else say "$tool, source edited during the copy" "original removed, edit LOST"; fi
done

# 3. A move killed part-way (SIGKILL once the copy has started).
for tool in mv rsync; do
  drive "$work/dst3-$tool" 512m
  src="$work/src3-$tool"; mkdir -p "$src/folder"
  for i in $(seq 1 20); do head -c 8000000 /dev/urandom > "$src/folder/f$i"; done
  case $tool in
    mv) mv "$src/folder" "$work/dst3-$tool/folder" 2>/dev/null & ;;
    rsync) rsync -a --remove-source-files "$src/folder/" "$work/dst3-$tool/folder" 2>/dev/null & ;;
  esac
  pid=$!; sleep 0.05; kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null
  sleep 0.2   # rsync's receiver outlives its parent for a moment
  whole=$(find "$work/dst3-$tool/folder" -type f ! -name '.*' -size 8000000c 2>/dev/null | wc -l)
  part=$(find "$work/dst3-$tool/folder" -type f ! -name '.*' ! -size 8000000c 2>/dev/null | wc -l)
  hidden=$(find "$work/dst3-$tool/folder" -name '.*' 2>/dev/null | wc -l)
  say "$tool, killed mid-copy" "final name: $whole whole + $part cut-short files, $hidden hidden; source keeps $(ls "$src/folder" 2>/dev/null | wc -l) of 20"
done

# 4. A move to a drive that is no longer mounted: its mount point is an
#    empty folder of the startup disk.
mkdir -p "$work/media/usb"; echo data > "$work/item.bin"
mv "$work/item.bin" "$work/media/usb/" 2>/dev/null
[ -f "$work/media/usb/item.bin" ] && say "mv to an unmounted drive's folder" "written to the startup disk, reported success" \
                                  || say "mv to an unmounted drive's folder" "refused"
