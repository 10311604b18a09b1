#!/usr/bin/env bash
# The pictures of docs/screens (shown in the README): every reference screen at 360 x 640,
# 540 x 960 and 1280 x 720 (landscape), with the software renderer and fixed steps, into
# OUT/WxH/NAME.png. The playing screens are taken on the sample content (scripts/make_sample
# makes it), the downloading popup on the synthetic packs, whose retrievals a script can
# slow down. Runs under a display:
#   xvfb-run -a -s "-screen 0 1920x1200x24" tests/desktop/screens_docs.sh \
#     build/default/glimmerfen docs/screens
set -euo pipefail
glimmerfen=$1 out=${2:-docs/screens}
here="$(cd "$(dirname "$0")" && pwd)"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

# SCRIPT CONTENT SECOND NAME ...
shots=(
  "tour.sim sample 0.9 boot 9.8 choice 37.7 success 38.7 map 39.7 settings"
  "download.sim synthetic 14 download"
  "popup.sim sample 39.5 popup"
  "map20.sim sample 42.7 map20"
  "gameover.sim sample 18.5 gameover"
)
for size in 360x640 540x960 1280x720; do
  mkdir -p "$out/$size"
  for shot in "${shots[@]}"; do
    read -r script content rest <<<"$shot"
    args=()
    set -- $rest
    while [ $# -gt 1 ]; do
      args+=(--screenshot "$1" "$out/$size/$2.png")
      shift 2
    done
    [ "$content" = synthetic ] && args+=(--synthetic)
    rm -rf "$data/run"
    "$glimmerfen" play --renderer software --size "$size" --fixed-step --data "$data/run" \
      --script "$here/screens/$script" "${args[@]}" >/dev/null
  done
  echo "docs screens at $size: $(ls "$out/$size" | wc -l) pictures"
done
