#!/bin/sh
# Runs one script through the native simulator and through the web build's under node, and
# requires the same exit status and the same trace, byte for byte.
#
#   sim_matches_native.sh NATIVE WEB_JS OUT_DIR NAME [SIM ARGS...] SCRIPT
set -u
native=$1 web_js=$2 out=$3 name=$4
shift 4
if [ ! -f "$web_js" ]; then
  echo "web: skipped, no $web_js (web.sim_built did not build it)"
  exit 77
fi
mkdir -p "$out"
"$native" sim --trace "$out/$name.native.trace" "$@" 2>"$out/$name.native.err"
native_status=$?
# emscripten 3.1.6's output runs under node without node's own fetch.
node --no-experimental-fetch "$web_js" sim --trace "$out/$name.web.trace" "$@" 2>"$out/$name.web.err"
web_status=$?
failed=0
if [ "$native_status" -ne "$web_status" ]; then
  echo "exit status: native $native_status, web $web_status"
  failed=1
fi
if ! cmp "$out/$name.native.trace" "$out/$name.web.trace"; then
  diff "$out/$name.native.trace" "$out/$name.web.trace" | head -20
  failed=1
fi
if ! cmp -s "$out/$name.native.err" "$out/$name.web.err"; then
  echo "the error output differs:"
  diff "$out/$name.native.err" "$out/$name.web.err" | head -20
  failed=1
fi
[ "$failed" -eq 0 ] && echo "$name: the same trace ($(wc -l <"$out/$name.web.trace") lines) and exit status $web_status"
exit "$failed"
