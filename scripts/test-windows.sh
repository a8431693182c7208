#!/usr/bin/env bash
# Builds the Windows program and its tests with MinGW-w64 in build-windows/
# and runs them under Wine, in a Wine prefix of the build's own.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-windows
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$jobs" --target all portable-zip installer

# The window tests make real windows: an X server of the run's own.
source tests/x-session.sh
start_xvfb "$build/xvfb.log"
# Without a window manager, Wine waits two seconds for every window it hides.
start_openbox "$build" "$build/xvfb.log"

export WINEPREFIX=$PWD/$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's services start with the first program of a server and outlive it,
# holding the output that program had. Started here, they would hold CTest's
# output open (each test would seem to last until the run ends, discovery
# until its time-out): the first program sets the new prefix up, the server
# is waited for, then kept for the whole run with its services started again
# from here.
wine cmd /c exit >/dev/null 2>&1 || true
wineserver -w
wineserver -p >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
wine cmd /c exit >/dev/null 2>&1 || true
# Wine's desktop process runs while a program of the server is attached to
# it, and the first program that needs it starts it with that program's
# output: started by a test, it held CTest's pipe until the last window test
# of the run had ended (a test of 0.1 s took 31). A program of the run's own
# that waits on a pipe nobody writes to keeps it from here.
exec {idle}<> <(:)
wine cmd /c "set /p line=" <&$idle >/dev/null 2>&1 &
# Now and then Wine (8.0) ends a test's program at once, before it prints a
# thing, with a status that is not 0: seen for a window test (in 0.05 s), a
# SwapBytes case and a terminal conversion; the installer check's empty
# "reg query" value looks the same. The cause is not known; it is not this
# server going away, which is held for the run. The tests that failed are run
# once more: a real fault fails both times, and those that pass only then are
# named, so that a flaky test is seen.
failed_log=$build/Testing/Temporary/LastTestsFailed.log
failed_tests() { [ ! -f "$failed_log" ] || cut -d: -f2- "$failed_log" | sort; }
status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" || status=$?
passed_again=
if [ $status -ne 0 ]; then
  first=$(failed_tests)
  status=0
  ctest --test-dir "$build" --output-on-failure -j"$jobs" --rerun-failed || status=$?
  again=
  [ $status -eq 0 ] || again=$(failed_tests)
  passed_again=$(comm -23 <(echo "$first") <(echo "$again"))
fi
echo "Tests that passed only on a second try: $(grep -c . <<<"$passed_again" || true)"
[ -z "$passed_again" ] || sed 's/^/  /' <<<"$passed_again"
exit $status
