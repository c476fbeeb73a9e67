#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what it installs: the
# program, its icons, desktop entry (desktop-file-validate), AppStream
# metainfo (appstreamcli validate, release dated by the last commit), manual
# page and Debian documents. Given a Debian package as well, checks it with
# lintian, which must report no error and no warning.
# Usage: check-install.sh <build-dir> [<package.deb>]
set -euo pipefail
build="${1:?build directory}"
deb="${2:-}"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/kestrelvault"
# The root helpers are our compiled programs, never scripts, and look up no
# library beside themselves: no RUNPATH or RPATH.
for helper in kestrelvault-rm kestrelvault-apt-get; do
  test -x "$prefix/libexec/kestrelvault/$helper"
  cmp -s -n 4 <(printf '\177ELF') "$prefix/libexec/kestrelvault/$helper"
  if readelf -d "$prefix/libexec/kestrelvault/$helper" | grep -E '\((RUNPATH|RPATH)\)'; then
    echo "$helper, which runs as root, has a library search path" >&2
    exit 1
  fi
done
for size in 16x16 32x32 48x48 64x64 128x128 256x256 512x512; do
  test -s "$prefix/share/icons/hicolor/$size/apps/kestrelvault.png"
done
test -s "$prefix/share/icons/hicolor/scalable/apps/kestrelvault.svg"
gzip -t "$prefix/share/man/man1/kestrelvault.1.gz"
gzip -t "$prefix/share/doc/kestrelvault/changelog.Debian.gz"
test -s "$prefix/share/doc/kestrelvault/copyright"

id=app.kestrelvault.kestrelvault
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
# The metainfo's id names the desktop entry it launches.
grep -q "<id>$id</id>" "$metainfo"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
grep -qx "StartupNotify=true" "$desktop"
# One window only, said with the key GNOME reads: Debian 12's
# desktop-file-validate predates the format's own SingleMainWindow.
grep -qx "X-GNOME-SingleWindow=true" "$desktop"
desktop-file-validate "$desktop"
appstreamcli validate --no-net --pedantic "$metainfo"

# The release is dated by the last commit (when built from a checkout).
if commit_day="$(TZ=UTC git -C "$source_dir" log -1 --date=format-local:%Y-%m-%d --format=%cd 2>/dev/null)" &&
   [ -n "$commit_day" ]; then
  grep -q "date=\"$commit_day\"" "$metainfo" || {
    echo "metainfo release date is not the last commit's ($commit_day)" >&2
    exit 1
  }
fi

if [ -n "$deb" ]; then
  # QML modules are loaded at run time: nothing finds them for Depends. The
  # comparison table's web preview needs the web engine's.
  dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -qx ' *qml6-module-qtwebengine' || {
    echo "the package does not depend on qml6-module-qtwebengine" >&2
    exit 1
  }
  # Every QML module the package depends on is one a view imports.
  for module in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -o 'qml6-module-[a-z0-9-]*'); do
    case "$module" in
      # What the imported modules themselves load.
      qml6-module-qtqml|qml6-module-qtqml-models|qml6-module-qtqml-workerscript|qml6-module-qtquick-templates) continue ;;
    esac
    import="$(sed -e 's/^qml6-module-//' <<<"$module")"
    grep -rqiE "^import +$(sed -e 's/^qt-labs-/Qt.labs./; s/^qtquick-/QtQuick./; s/-/./g' <<<"$import")( |\$)" \
      "$source_dir/src" --include='*.qml' || {
      echo "the package depends on $module, which no view imports" >&2
      exit 1
    }
  done
  dpkg-deb -f "$deb" Recommends | tr ',' '\n' | grep -qx ' *qt6-speech-flite-plugin' || {
    echo "the package does not recommend the speech plugin" >&2
    exit 1
  }
  # Errors and warnings fail; informational tags are listed only.
  lintian --fail-on error,warning --display-info "$deb"
fi
echo "install check passed"
