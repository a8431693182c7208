#!/usr/bin/env bash
# Installs the build into a scratch root and validates what a desktop reads from it.
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
share=$root/usr/share
test -x "$root/usr/bin/pairvane"
# The installed program finds its window: Qt, loaded with it, names the platform it was asked for.
window_start=$(cd "$root" && ulimit -c 0 && QT_QPA_PLATFORM=pairvane-check "$root/usr/bin/pairvane" 2>&1 || true)
grep -q 'Qt platform plugin "pairvane-check"' <<<"$window_start" || { echo "the installed window did not start: $window_start"; exit 1; }
# No run path: the program's own folder, let alone the current one, holds no library of it.
for program in "$root/usr/bin/pairvane" "$root"/usr/lib/*pairvane/pairvane "$root"/usr/lib/*/pairvane/pairvane; do
  [ -e "$program" ] || continue
  ! readelf -d "$program" | grep -E 'R(UN)?PATH' || { echo "$program has a run path"; exit 1; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
grep -q "<release version=\"$version\"" "$share/metainfo/org.pairvane.Pairvane.metainfo.xml" || { echo "the metainfo is not of version $version"; exit 1; }
grep -q "<project_license>MIT</project_license>" "$share/metainfo/org.pairvane.Pairvane.metainfo.xml" || { echo "the metainfo names no MIT licence"; exit 1; }
head -1 "$share/man/man1/pairvane.1" | grep -qF "\"pairvane $version\"" || { echo "the man page is not of version $version"; exit 1; }
grep -q "The Pairvane developers" "$share/doc/pairvane/copyright" || { echo "no copyright file"; exit 1; }
desktop-file-validate "$share/applications/org.pairvane.Pairvane.desktop"
appstreamcli validate --no-net "$share/metainfo/org.pairvane.Pairvane.metainfo.xml"
test -s "$share/icons/hicolor/scalable/apps/org.pairvane.Pairvane.svg"
test -s "$share/man/man1/pairvane.1"
# Every type the entry opens is one the metainfo says it provides.
entry_types=$(sed -n 's/^MimeType=//p' "$share/applications/org.pairvane.Pairvane.desktop" | tr ';' '\n' | sed '/^$/d' | sort)
provided=$(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$share/metainfo/org.pairvane.Pairvane.metainfo.xml" | sort)
[ -n "$entry_types" ] && [ "$entry_types" = "$provided" ] || { echo "entry opens [$entry_types], metainfo provides [$provided]"; exit 1; }
grep -qx 'Exec=pairvane %f' "$share/applications/org.pairvane.Pairvane.desktop" || { echo "the entry does not pass the file"; exit 1; }
for size in 16 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/org.pairvane.Pairvane.png
  file -b "$png" | grep -q "PNG image data, $size x $size" || { echo "$png is not a $size-pixel PNG"; exit 1; }
done
echo "installed files valid"
