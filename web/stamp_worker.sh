#!/bin/sh
# Writes PAGE/offline_worker.js, the page's service worker (web/offline_worker.js), with the
# build's version and the page's files outside media/. The version is made from the files'
# content, as the worker checks it when it installs: the SHA-256 of sha256sum's lines for
# every kept file (the page's files but the worker itself, media/timing.txt and each medium
# it lists) and for the worker's source, in byte order of the names. scripts/web runs it
# on every build; run it again on a page whose files were changed afterwards.
#   stamp_worker.sh PAGE
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$1"
rm -f offline_worker.js
if [ ! -f media/timing.txt ]; then
  echo "stamp_worker: no media/timing.txt in $1" >&2
  exit 1
fi
shell=$(find . -type f ! -path './media/*' ! -path './packs/*' | sed 's|^\./||' | LC_ALL=C sort)
# The names go into the worker's script as they are: nothing that would need quoting.
if printf '%s\n' "$shell" | grep -q "[^A-Za-z0-9._/-]"; then
  echo "stamp_worker: a file name in $1 that the worker cannot name" >&2
  exit 1
fi
files=$({
  printf '%s\n' "$shell"
  echo media/timing.txt
  # As web/media_list.js reads the timing: a kind and a path, a line.
  awk '($1 == "video" || $1 == "audio" || $1 == "picture") && NF >= 2 { print "media/" $2 }' \
    media/timing.txt
} | LC_ALL=C sort -u)
for file in $files; do
  if [ ! -f "$file" ]; then
    echo "stamp_worker: $file is listed in media/timing.txt but not in $1" >&2
    exit 1
  fi
done
# The worker's own script counts as its source (before it is written in here): a changed
# worker is a new build, never one that takes over an old build's cache.
worker=$(sha256sum "$here/offline_worker.js" | cut -c1-64)
version=$({
  for file in $files; do sha256sum "$file"; done
  echo "$worker  offline_worker.js"
} | LC_ALL=C sort -k2,2 | sha256sum | cut -c1-64)
list=$(printf "'%s', " $shell | sed 's/, $//')
sed -e "s|'@VERSION@'|'$version'|" -e "s|'@WORKER@'|'$worker'|" -e "s|/\* @SHELL@ \*/|$list|" \
  "$here/offline_worker.js" |
  awk -v list="$here/media_list.js" '
    $0 != "// @MEDIA_LIST@" { print; next }
    { while ((getline line < list) > 0) if (line != "\x27use strict\x27;") print line }
  ' >offline_worker.js
echo "$version"
