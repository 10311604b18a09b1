#!/bin/sh
# scripts/tidy --since picks what a change reaches: the changed .cpp files, then the .cpp
# files that include a changed header directly or through other headers (nearest first),
# never the web build's own files, and at most TIDY_MAX of them. Run in a scratch
# repository of its own, with a copy of the script.
set -eu
script=$1
repo=$(mktemp -d "${TMPDIR:-/tmp}/glimmerfen-tidy-XXXXXX")
trap 'rm -rf "$repo"' EXIT
mkdir -p "$repo/scripts" "$repo/src/engine" "$repo/src/game" "$repo/src/backends/web" "$repo/app/sim"
cp "$script" "$repo/scripts/tidy"
cd "$repo"
printf '#pragma once\n' >src/engine/clock.h
printf '#include "engine/clock.h"\n' >src/engine/engine.h
printf '#include "engine/clock.h"\n' >src/engine/clock.cpp
printf '#include "engine/engine.h"\n' >src/game/game.cpp
printf '#include "engine/engine.h"\n' >src/backends/web/web_clock.cpp
printf '#include "engine/engine.h"\n' >app/sim/sim.cpp
printf 'int main() {}\n' >app/main.cpp
git init -q . && git add -A && git -c user.name=t -c user.email=t@t commit -qm start

check() {  # expected list (one a line), then the command's output
  if [ "$1" != "$2" ]; then
    printf 'expected:\n%s\ngot:\n%s\n' "$1" "$2"
    exit 1
  fi
}
printf '// changed\n' >>src/engine/clock.h
printf '// changed\n' >>app/main.cpp
check "$(printf 'app/main.cpp\nsrc/engine/clock.cpp\napp/sim/sim.cpp\nsrc/game/game.cpp')" \
  "$(TIDY_LIST=1 TIDY_MAX=100 scripts/tidy --since HEAD)"
check "$(printf 'app/main.cpp\nsrc/engine/clock.cpp')" "$(TIDY_LIST=1 TIDY_MAX=2 scripts/tidy --since HEAD)"
git checkout -q -- .
check "tidy: no file of src/ or app/ changed since HEAD" "$(TIDY_LIST=1 scripts/tidy --since HEAD)"
echo "tidy selection: as expected"
