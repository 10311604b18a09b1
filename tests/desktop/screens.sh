#!/usr/bin/env bash
# The reference screens: plays each script of screens/ in the window build (software
# renderer, fixed step, 540 x 960) with the screenshots screens/screens.txt names, then
#   check    compares each with reference/NAME.png (small tolerance), or
#   refresh  copies them over reference/ (after a deliberate change of the looks).
# Runs under a display; CTest runs it through xvfb-run. By hand:
#   xvfb-run -a -s "-screen 0 1280x1024x24" tests/desktop/screens.sh refresh \
#     build/default/glimmerfen build/default/tests/png_diff build/default/tests/screens
set -euo pipefail
mode=$1 glimmerfen=$2 png_diff=$3 out=$4
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
status=0
for script in $(grep -v '^#' "$here/screens/screens.txt" | awk '{print $1}' | sort -u); do
  args=()
  while read -r s t name; do
    [ "$s" = "$script" ] && args+=(--screenshot "$t" "$out/$name.png")
  done < <(grep -v '^#' "$here/screens/screens.txt")
  rm -rf "$out/data-$script"
  "$glimmerfen" play --renderer software --size 540x960 --fixed-step \
    --data "$out/data-$script" --script "$here/screens/$script" "${args[@]}"
done
while read -r s t name; do
  if [ "$mode" = refresh ]; then
    cp "$out/$name.png" "$here/reference/$name.png"
    echo "refreshed reference/$name.png"
  elif ! "$png_diff" "$here/reference/$name.png" "$out/$name.png" "$out/$name-diff.png"; then
    echo "screen $name differs from reference/$name.png (see $out/$name-diff.png)"
    status=1
  fi
done < <(grep -v '^#' "$here/screens/screens.txt")
exit $status
