#!/bin/sh
# `glimmerfen play --synthetic` plays the synthetic content wherever it is started: a
# `media` folder in the working folder (a packs folder, a web build) holding a two-second
# intro changes neither the intro's end nor what the window says, and its trace is the
# simulator's. Run under a display (xvfb-run).
set -u
glimmerfen="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export XDG_DATA_HOME="$work/home"
mkdir -p media/game
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=64x112:rate=5:duration=2 \
  -f lavfi -i sine=duration=2:sample_rate=8000 -c:v libx264 -c:a aac -shortest \
  media/game/intro.mp4 || exit 1
printf 'launch\nwait 14\n' >intro.sim
"$glimmerfen" play --synthetic --renderer software --size 270x480 --fixed-step --data window \
  --script intro.sim --trace window.trace 2>window.err || { cat window.err; exit 1; }
"$glimmerfen" sim --trace sim.trace intro.sim || exit 1
failures=0
if grep -q "scenes' media" window.err; then
  echo "FAIL: the window read scene media from the working folder: $(grep "scenes' media" window.err)"
  failures=$((failures + 1))
fi
window_end=$(grep " pref introplayed 1" window.trace)
sim_end=$(grep " pref introplayed 1" sim.trace)
if [ -z "$sim_end" ] || [ "$window_end" != "$sim_end" ]; then
  echo "FAIL: the intro ended at '$window_end' in the window, '$sim_end' in the simulator"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "the synthetic content plays as the simulator's, whatever the working folder"
exit "$failures"
