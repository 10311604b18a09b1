#!/bin/sh
# Builds the simulator of the web build (the `web` preset, build/wasm/glimmerfen.js) from the
# source tree SOURCE, with Debian's emscripten; the sim tests of tests/web run it under node.
# Exits 77 (skipped) with a line that says why when emscripten or node is missing.
set -eu
source_dir=$1
for tool in emcc node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "web: skipped, no $tool (scripts/setup installs emscripten and nodejs)"
    exit 77
  fi
done
cd "$source_dir"
# emscripten's link step runs node scripts that look for their modules (acorn) here.
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web --target glimmerfen
