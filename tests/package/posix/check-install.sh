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
man_page=$(zcat "$share/man/man1/pairvane.1.gz")
head -1 <<<"$man_page" | grep -qF "\"pairvane $version\"" || { echo "the man page is not of version $version"; exit 1; }
# The man page as man shows it: no complaint from groff, the sections a user looks for.
shown=$(MANWIDTH=80 man --warnings -l "$share/man/man1/pairvane.1.gz" 2>"$root/man-warnings")
[ ! -s "$root/man-warnings" ] || { echo "man warns: $(cat "$root/man-warnings")"; exit 1; }
for section in AUTHOR 'REPORTING BUGS' COPYRIGHT 'SEE ALSO'; do
  grep -qx "$section" <<<"$shown" || { echo "the man page has no $section"; exit 1; }
done
grep -q 'dd(1)' <<<"$shown" || { echo "the man page does not refer to dd(1)"; exit 1; }
! grep -qE '2147483647|2 GiB' <<<"$shown" || { echo "the man page still names a size limit"; exit 1; }
# Debian's machine-readable form, its licence the MIT text of LICENSE.
copyright=$share/doc/pairvane/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  { echo "the copyright file is not machine-readable"; exit 1; }
grep -qx 'Copyright: 2026 The Pairvane team' "$copyright" || { echo "the copyright file names no holder"; exit 1; }
[ "$(sed -n 's/^ \.$//; s/^ //p' "$copyright" | sed '/^Permission/,$!d')" = "$(sed '/^Permission/,$!d; /^$/d' "$(dirname "$0")/../../../LICENSE")" ] ||
  { echo "the copyright file's licence is not LICENSE's"; exit 1; }
# Each release in NEWS, newest first, in the metainfo and in the Debian changelog.
news=$(dirname "$0")/../../../NEWS
news_releases=$(sed -n 's/^\([0-9][0-9.]*\) (\([0-9-]*\))$/\1 \2/p' "$news")
metainfo_releases=$(sed -n 's:.*<release version="\([^"]*\)" date="\([^"]*\)">.*:\1 \2:p' "$share/metainfo/org.pairvane.Pairvane.metainfo.xml")
changelog=$(zcat "$share/doc/pairvane/changelog.gz")
changelog_versions=$(sed -n 's/^pairvane (\(.*\)) unstable; urgency=medium$/\1/p' <<<"$changelog")
[ -n "$news_releases" ] && [ "$news_releases" = "$metainfo_releases" ] ||
  { echo "NEWS has [$news_releases], the metainfo [$metainfo_releases]"; exit 1; }
[ "$(cut -d' ' -f1 <<<"$news_releases")" = "$changelog_versions" ] ||
  { echo "NEWS has [$news_releases], the changelog [$changelog_versions]"; exit 1; }
head -1 <<<"$news_releases" | grep -q "^$version " || { echo "NEWS does not start with $version"; exit 1; }
news_items=$(grep -c '^- ' "$news")
[ "$news_items" = "$(grep -c '<li>' "$share/metainfo/org.pairvane.Pairvane.metainfo.xml")" ] &&
  [ "$news_items" = "$(grep -c '^  \* ' <<<"$changelog")" ] || { echo "not every item of NEWS is in the metainfo and the changelog"; exit 1; }
desktop-file-validate "$share/applications/org.pairvane.Pairvane.desktop"
appstreamcli validate --no-net "$share/metainfo/org.pairvane.Pairvane.metainfo.xml"
test -s "$share/icons/hicolor/scalable/apps/org.pairvane.Pairvane.svg"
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
