#!/usr/bin/env bash
# Installs whichever of the listed Debian packages are missing; does nothing when all are there.
#   install-deps.sh          what building and running the program need
#   install-deps.sh --tests  that, and what the tests add
#   install-deps.sh --package  what building and running need, and what packaging adds
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
packages=$(cat "$here/debian-packages.txt")
case "${1:-}" in
  --tests) packages+=$'\n'$(cat "$here/debian-test-packages.txt") ;;
  # Packaging's share of the test list: its first group, up to the first blank line.
  --package) packages+=$'\n'$(sed '/^$/q' "$here/debian-test-packages.txt") ;;
esac

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done <<<"$packages"

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
