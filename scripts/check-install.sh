#!/usr/bin/env bash
# Installs the build into a temporary prefix and validates the desktop entry
# and the AppStream metainfo there. Usage: check-install.sh <build-dir>
set -euo pipefail
build="${1:?build directory}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/kestrelvault"
for size in 16x16 32x32 48x48 64x64 128x128 256x256 512x512; do
  test -s "$prefix/share/icons/hicolor/$size/apps/kestrelvault.png"
done
test -s "$prefix/share/icons/hicolor/scalable/apps/kestrelvault.svg"
desktop-file-validate "$prefix/share/applications/kestrelvault.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/app.kestrelvault.kestrelvault.metainfo.xml"
echo "install check passed"
