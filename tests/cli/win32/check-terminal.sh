#!/usr/bin/env bash
# pairvane.com as a Windows terminal runs it, under Wine: the bytes against
# dd conv=swab, a missing file's message in the system's words, the exit
# statuses, a wildcard and a source past 2 GiB; and pairvane.exe, the window
# program, converting with its output redirected. Arguments: wine, pairvane.com, pairvane.exe,
# system_text.exe and the version the programs should say.
set -uo pipefail
wine=$1 program=$2 window_program=$3 system_text=$4 version=$5
source "$(dirname "${BASH_SOURCE[0]}")/../../core/win32/checks.sh"

run() { # arguments...; sets status, out, err
  "$wine" "$program" "$@" >out 2>err
  status=$?
  out=$(cat out) err=$(cat err)
}

# An odd length, so that the lone last byte is kept as dd keeps it.
seq 1 150000 >game.v64
printf 'x' >>game.v64
dd if=game.v64 of=expected.bin conv=swab status=none
run --convert game.v64
check "convert: status" 0 "$status"
check "convert: silent" "" "$out$err"
cmp -s expected.bin game-OUT.bin
check "convert: as dd conv=swab" 0 $?

cp game.v64 inplace.rom
run --convert -o inplace.rom inplace.rom
cmp -s expected.bin inplace.rom
check "in place: as dd conv=swab" "0 0" "$status $?"

run --convert missing.rom
check "missing: status" 1 "$status"
check "missing: message" "pairvane: Cannot open file \"$(winepath -w "$work/missing.rom" 2>/dev/null)\". $("$wine" "$system_text" 2)." "$err"
[ -e missing-OUT.bin ]
check "missing: nothing written" 1 $?

run --convert --verbose game.v64 missing.rom
check "one of two failing: status" 1 "$status"
check "one of two failing: the other converted" "game.v64 -> game-OUT.bin" "$out"

printf 'ab' >a.rom
printf 'cd' >B.rom
run --convert --verbose '*.rom' 'none*.v64'
check "wildcard: status" 1 "$status"
# In the order dir lists them, letters without their case.
check "wildcard: each match" $'a.rom -> a-OUT.bin\nB.rom -> B-OUT.bin\ninplace.rom -> inplace-OUT.bin' "$out"
check "wildcard: converted" "ba dc" "$(cat a-OUT.bin) $(cat B-OUT.bin)"
# No name holds a "*": the pattern is a missing file, in Windows' words for one.
check "wildcard: no match stays as typed, missing" "pairvane: Cannot open file \"$(winepath -w "$work/none*.v64" 2>/dev/null)\". $("$wine" "$system_text" 2)." "$err"

# No size limit of the program's own: a sparse source past every 32-bit count
# converts whole, its first and last pairs swapped and its lone last byte kept.
mkdir large
large=$(( (1 << 31) + 3 ))
truncate -s "$large" large/large.v64
printf '\x0a\x0b' | dd of=large/large.v64 conv=notrunc status=none
printf '\x01\x02\x03' | dd of=large/large.v64 bs=1 seek=$((large - 3)) conv=notrunc status=none
run --convert 'large\large.v64'
check "past 2 GiB: status and message" "0 " "$status $err"
check "past 2 GiB: length" "$large" "$(stat -c %s large/large-OUT.bin)"
check "past 2 GiB: first pair, last pair and lone byte" "0b0a 020103" \
  "$(head -c 2 large/large-OUT.bin | od -An -tx1 | tr -d ' \n') $(tail -c 3 large/large-OUT.bin | od -An -tx1 | tr -d ' \n')"
rm -rf large

# Names differ only in case on Windows; the second source's result would land on the first's.
mkdir sub
printf 'ef' >sub/case.v64
printf 'gh' >sub/CASE.z64
run --convert 'sub\case.v64' 'sub\..\sub\CASE.z64'
check "same destination spelt otherwise: status" 1 "$status"
check "same destination spelt otherwise: the first kept" "fe" "$(cat sub/case-OUT.bin)"
check "same destination spelt otherwise: refused" "pairvane: Cannot create file \"$(winepath -w "$work/sub" 2>/dev/null)\\CASE-OUT.bin\". It is already the destination of \"$(winepath -w "$work/sub" 2>/dev/null)\\case.v64\"." "$err"

# Standard output into a pipe whose reader has gone: the system's reason,
# which it gives in one of three codes (Wine's is 233). --version's line is
# written at once, --help's at the end.
closed_run() { # arguments...; sets status, err
  python3 -c 'import os, subprocess, sys
reader, writer = os.pipe()
os.close(reader)
sys.exit(subprocess.run(sys.argv[1:], stdout=writer).returncode)' "$wine" "$program" "$@" 2>err
  status=$? err=$(cat err)
}
for option in --version --help; do
  closed_run "$option"
  expected="pairvane: write error: $("$wine" "$system_text" 233)"
  for code in 109 232; do
    [ "$err" == "pairvane: write error: $("$wine" "$system_text" $code)" ] && expected=$err
  done
  check "no reader: $option says why" "1 $expected" "$status $err"
done

run --convert
check "no source: status" 2 "$status"
run --bogus
# The Windows C runtime's getopt has words of its own.
check "wrong option: status and message" "2 pairvane: unknown option -- bogus" "$status $(head -n 1 err)"

run --help
check "help: status" 0 "$status"
check "help: usage first" "Usage: pairvane [FILE]" "$(head -n 1 out)"
# Windows' own way to ask for it: the same help, and no window.
run '/?'
check "/?: the help" "0 Usage: pairvane [FILE]" "$status $(head -n 1 out)"
run --version
check "version" "0 pairvane $version" "$status $(head -n 1 <<<"$out")"
check "version: the licence" "License MIT: <https://opensource.org/license/mit>." "$(sed -n 3p <<<"$out")"

# The window program has no console, but a redirected output is its own.
"$wine" "$window_program" --version >out 2>err
check "window program: version" "0 pairvane $version" "$? $(head -n 1 out)"
"$wine" "$window_program" --convert -o window.bin game.v64 >out 2>err
status=$?
cmp -s expected.bin window.bin
check "window program: converts as dd conv=swab, silently" "0 0 0" "$status $? $(cat out err | wc -c)"

tally
