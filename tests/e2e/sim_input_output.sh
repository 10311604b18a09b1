#!/bin/sh
# The simulator's own input and output: times beyond the documented maximum, numbers that
# are not numbers, a folder given as the script and a trace that cannot be written. Each
# case is its exit status (2: the run cannot start, 1: the script does not hold), then the
# script.
set -u
sim="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # STATUS SCRIPT-TEXT [SIM OPTIONS...]
  want="$1" text="$2"
  shift 2
  printf '%s\n' "$text" >"$work/case.sim"
  "$sim" sim "$@" "$work/case.sim" >/dev/null 2>"$work/err"
  got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: '$text' $*: exit status $got, expected $want: $(cat "$work/err")"
    failures=$((failures + 1))
  fi
}

check 2 'wait 10000001'
check 2 'wait 1e400'
check 2 'wait inf'
check 2 'wait nan'
check 2 'until active maincanvas within 1e9'
check 2 'until log AutoDownload within inf'
check 2 'packs time 1e30'
check 2 'autochoose right after 1e8'
check 0 'wait 10000000'
check 1 'wait -1'
check 1 'pref set a int +-5'
check 1 'pref set a float +-0.5'
check 0 'pref set a int +5
expect pref a 5'
check 2 'launch
wait 30' --trace /dev/full

"$sim" sim "$work" >/dev/null 2>"$work/err"
got=$?
if [ "$got" -ne 2 ] || ! grep -q 'is a folder' "$work/err"; then
  echo "FAIL: a folder as the script: exit status $got, expected 2: $(cat "$work/err")"
  failures=$((failures + 1))
fi
exit "$failures"
