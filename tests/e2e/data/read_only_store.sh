#!/bin/sh
# A --data store that can be read but not written: the run says so once at its start, plays
# on with what the game wrote, traces each write as pref-failed and never as pref, and
# the store on disk keeps what it held. The superuser writes any file, so as root the
# second run drops to the nobody user.
set -u
sim="$1" first="$2" second="$3"
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
"$sim" sim --data "$work/data" "$first" >/dev/null 2>&1 || { echo "FAIL: the first run"; exit 1; }
chmod 444 "$work/data/preferences.db"
chmod 555 "$work/data"
as_user=""
if [ "$(id -u)" -eq 0 ]; then as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"; fi
printf 'pref del introplayed\nlaunch\nuntil log "Startlevel level 1 part 1" within 20\nexpect pref introplayed 1\n' >"$work/replay.sim"
chmod 644 "$work/replay.sim"
$as_user "$sim" sim --data "$work/data" "$work/replay.sim" >"$work/trace" 2>"$work/err"
status=$?
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
[ "$status" -eq 0 ] || fail "the run on a read-only store ended with $status: $(cat "$work/err")"
[ "$(grep -c 'can be read but not written' "$work/err")" -eq 1 ] || fail "said once: $(cat "$work/err")"
grep -q ' pref-failed introplayed 1$' "$work/trace" || fail "the write is traced as failed"
grep -q ' pref introplayed' "$work/trace" && fail "a write that failed was traced as written"
"$sim" sim --data "$work/data" "$second" >/dev/null 2>&1 || fail "the store kept what it held"
exit "$failures"
