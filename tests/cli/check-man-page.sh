#!/usr/bin/env bash
# The man page renders with no warning at all, and man's index reads its name line.
set -euo pipefail
page=$1
warnings=$(groff -ww -z -t -man -Tutf8 "$page" 2>&1)
[ -z "$warnings" ] || { echo "groff warns: $warnings"; exit 1; }
lexgrog "$page" | grep -q 'pairvane - swap the two bytes' || { echo "lexgrog finds no name line"; exit 1; }
echo "man page clean"
