#!/usr/bin/env bash
# Builds the Debian package and checks what it holds, depends on and
# recommends, and what lintian says of it.
set -euo pipefail
build=$1
build_type=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(ls "$out"/pairvane_*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/pairvane \
            ./usr/share/applications/org.pairvane.Pairvane.desktop \
            ./usr/share/metainfo/org.pairvane.Pairvane.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/org.pairvane.Pairvane.svg \
            ./usr/share/icons/hicolor/48x48/apps/org.pairvane.Pairvane.png \
            ./usr/share/man/man1/pairvane.1.gz \
            ./usr/share/doc/pairvane/copyright \
            ./usr/share/doc/pairvane/changelog.gz \
            ./usr/share/mime/packages/org.pairvane.Pairvane.xml; do
  grep -qx -- "$path" <<<"$contents" || { echo "missing from the package: $path"; exit 1; }
done
grep -q '^\./usr/lib/\(.*/\)\?pairvane/pairvane$' <<<"$contents" || { echo "the window program is missing from the package"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6widgets6 libqt6svg6 qt6-qpa-plugins; do
  grep -q "$dependency" <<<"$depends" || { echo "the package does not depend on $dependency: $depends"; exit 1; }
done
# Recommended, not required: without it the window opens through XWayland.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qw qt6-wayland <<<"$recommends" || { echo "the package does not recommend qt6-wayland: $recommends"; exit 1; }
[ "$(dpkg-deb -f "$deb" Homepage)" = https://pairvane.org/ ] || { echo "the package names no home page"; exit 1; }
# No error or warning, and of the informational tags none about hardening:
# the flags Debian builds its own packages with, which a Release build has
# (a Debug build, the sanitizers' one, has none of them).
tags=$(lintian --info --display-info "$deb" 2>"$out/lintian.err") || { echo "lintian failed: $tags $(cat "$out/lintian.err")"; exit 1; }
refused='^(E|W): '
[ "$build_type" != Release ] || refused+='|^I: [^ ]+ hardening-'
complaints=$(grep -E "$refused" <<<"$tags" || true)
[ -z "$complaints" ] || { echo "lintian: $complaints"; exit 1; }
echo "package complete: $depends; recommends $recommends"
