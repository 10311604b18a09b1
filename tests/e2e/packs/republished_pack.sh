#!/bin/sh
# A republished pack reaching a player who has the old one: "set2" fetched and stored in a
# first run; the source then publishes a new archive of it; the next run fetches the update
# in the background and puts it in place once nothing plays from the old one (at the latest
# at its next launch), which the trace reports as pack-updated and the store's files show.
set -u
glimmerfen="$1" make_level_packs="$2" scripts="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
levels=$(seq 3 20)
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
# shellcheck disable=SC2086  # the levels are words
"$make_level_packs" "$work/packs" 2 $levels || { echo "FAIL: the packs"; exit 1; }
"$glimmerfen" sim --data "$work/data" --packs "$work/packs" "$scripts/republished_first.sim" \
  >/dev/null 2>"$work/first.err" || { echo "FAIL: the first run: $(cat "$work/first.err")"; exit 1; }
walk="$work/data/packs/set2/video/Level2Part1_walk0.mp4"
[ "$(cat "$walk")" = "asset Level2Part1_walk0" ] || fail "the first run stored set2"

# shellcheck disable=SC2086
"$make_level_packs" "$work/packs" 2:2 $levels || { echo "FAIL: the republished packs"; exit 1; }
"$glimmerfen" sim --data "$work/data" --packs "$work/packs" --trace "$work/second.trace" \
  "$scripts/republished_second.sim" >/dev/null 2>"$work/second.err"
status=$?
[ "$status" -eq 0 ] || fail "the second run ended with $status: $(cat "$work/second.err")"
grep -q 'packs: set2: a new version (.*) is fetched and verified' "$work/second.err" ||
  fail "the update was not fetched: $(cat "$work/second.err")"
[ "$(grep -c ' pack-updated ' "$work/second.trace")" -eq 1 ] ||
  fail "not one pack-updated in the trace: $(grep pack-updated "$work/second.trace")"
# Put in place at a retrieval while nothing played from the old one, before a level-2 start.
awk '/ pack-updated set2$/ { u = NR } /Startlevel level 2 part 1/ { s = NR } END { exit !(u && u < s) }' \
  "$work/second.trace" || fail "no level-2 start after set2 was updated"
grep -q 'packs: set2 updated (' "$work/second.err" || fail "the update was not logged"
[ "$(cat "$walk")" = "asset Level2Part1_walk0, revision 2" ] ||
  fail "the store does not hold the new set2: $(cat "$walk")"
[ -z "$(ls -A "$work/data/packs/.updates")" ] || fail "an update still waits"
exit "$failures"
