# Sourced by the Windows scripted tests: a folder of the test's own to work in,
# removed at the end; a check that counts and says what differed; the tally.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0 failed=0

check() { # name, expected, actual
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
  fi
}

# The script's last word: its status is whether every check held.
tally() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
