#!/bin/sh
# `glimmerfen play --level N [--part P]` opens the window on that level's part: the trace's
# first level start is level N's, part P follows (the earlier parts chosen right), and the
# player's own data folder gets no progress. A level or part out of range, or a part
# without a level, is refused before any window with one line and exit status 2. Run under
# a display (xvfb-run); the preview is played by hand, so it is ended as a window is
# closed (SIGTERM) once its screenshot, past the part's start in simulated time, is taken.
set -u
glimmerfen="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export XDG_DATA_HOME="$work/home"
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

refused() {
  expected="$1"
  shift
  "$glimmerfen" play --synthetic "$@" >/dev/null 2>refused.err
  status=$?
  [ "$status" -eq 2 ] || fail "play $*: exit status $status, not 2"
  [ "$(head -n 1 refused.err)" = "glimmerfen play: $expected" ] ||
    fail "play $*: said '$(head -n 1 refused.err)', not 'glimmerfen play: $expected'"
  [ "$(grep -c . refused.err)" -eq 2 ] || fail "play $*: more than its line and the hint: $(cat refused.err)"
}
refused "--level: Value 21 not in range 1 to 20" --level 21
refused "--level: Value 0 not in range 1 to 20" --level 0
refused "--part: Value 4 not in range 1 to 3" --level 3 --part 4
refused "--part: Value 0 not in range 1 to 3" --level 3 --part 0
refused "--part requires --level" --part 2

# preview LEVEL PART SECONDS [--part P]: plays the preview until the screenshot at SECONDS.
preview() {
  level="$1" part="$2" at="$3"
  shift 3
  rm -f shot.png
  "$glimmerfen" play --synthetic --renderer software --size 270x480 --fixed-step \
    --level "$level" "$@" --trace preview.trace --screenshot "$at" shot.png >/dev/null 2>preview.err &
  pid=$!
  n=0
  until [ -s shot.png ] || ! kill -0 "$pid" 2>/dev/null; do
    n=$((n + 1))
    [ "$n" -lt 1200 ] || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "preview of level $level: exit status $status: $(cat preview.err)"
  first=$(grep -m 1 ' log Startlevel ' preview.trace | sed 's/^[0-9.]* log //')
  [ "$first" = "Startlevel level $level part 1" ] ||
    fail "preview of level $level: the game began with '$first'"
  grep -q " log Startlevel level $level part $part\$" preview.trace ||
    fail "preview of level $level part $part: the part did not start"
}
preview 7 1 120
preview 3 3 120 --part 3
[ -z "$(find "$XDG_DATA_HOME" -name preferences.db 2>/dev/null)" ] ||
  fail "a preview wrote into the player's data folder"
exit "$failures"
