#!/usr/bin/env bash
# Ctrl+C while pairvane.com writes the new file, under Wine, which turns
# SIGINT into the console's Ctrl+C: the new file is removed, the old one stays
# whole. The source is held-file's (tests/held-file), whose reading waits past
# its first MiB until the reader gives it up: the program is caught midway on
# any machine, and the signal finds it waiting. Arguments: wine, pairvane.com
# and held-file. Skipped (77) where FUSE cannot mount here.
set -uo pipefail
wine=$1 program=$2 held_file=$3
source "$(dirname "${BASH_SOURCE[0]}")/../../core/win32/checks.sh"

# Only bounds a run that hangs: every step below waits for what it needs.
patience=300
converting= held=
# The program, then the held file, ended whatever failed: a mount left would
# outlive the test and keep its folder.
finish() {
  [ -z "$converting" ] || kill -KILL "$converting"
  if [ -n "$held" ]; then
    kill -TERM "$held"
    wait "$held"
  fi
  rm -rf "$work"
}
trap finish EXIT

mkdir held interrupted
printf 'old' >interrupted/out.bin
exec {events}< <(exec "$held_file" held ctrl-c.rom $((4 << 20)) $((1 << 20)) 2>held.err)
held=$!
next_event() { read -r -t "$patience" -u "$events" event || event="nothing in ${patience} s"; }
next_event
if [ "$event" != mounted ]; then
  wait "$held"
  status=$? held=
  if [ $status -eq 3 ]; then
    echo "SKIPPED: FUSE cannot mount here: $(cat held.err)"
    exit 77
  fi
  check "held file: mounted" "mounted" "$event $(cat held.err)"
  tally
  exit
fi

# The program's status comes on the same pipe as its process number.
exec {run}< <("$wine" "$program" --convert -o 'interrupted\out.bin' 'held\ctrl-c.rom' >out 2>err &
  echo $!
  wait $!
  echo $?)
read -r -u "$run" converting
next_event
check "Ctrl+C: the run waits past the first MiB" "held" "$event"
check "Ctrl+C: caught while writing" 1 "$(ls -A interrupted | grep -c '^\.pairvane-')"
# Only to the program seen waiting: one that has ended may have left its number to another.
[ "$event" != held ] || kill -INT "$converting"
read -r -t "$patience" -u "$run" status || status="no end in ${patience} s"
[ "$status" == "no end in ${patience} s" ] || converting=
# Windows ends the program with STATUS_CONTROL_C_EXIT, whose low byte is the
# status here; Wine 8 with 0. Either way without a word: no read error ended it.
[[ "$status" == 0 || "$status" == 58 ]] && status=ended
check "Ctrl+C: ended by it, silently" "ended " "$status $(cat err)"
check "Ctrl+C: the old file whole, nothing beside it" "out.bin old" "$(ls -A interrupted | tr '\n' ' ')$(cat interrupted/out.bin)"

tally
