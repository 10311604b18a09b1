#!/bin/sh
# The .deb as a player gets it: made by CPack from this build (with a small sample's packs),
# its dependencies declared, unpacked into a scratch root, and level 1 played from there
# in a window, with nothing of the build tree.
# Usage: deb_plays_level1.sh CPACK BUILD_DIR SAMPLE_PACKS SCRIPT SCRATCH
set -eu
cpack=$1 build=$2 sample=$3 script=$4 scratch=$5
rm -rf "$scratch" && mkdir -p "$scratch"
fail() { echo "deb: $*" >&2; exit 1; }

(cd "$build" && GLIMMERFEN_INSTALL_SAMPLE="$sample" "$cpack" -G DEB -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/pkg/glimmerfen_*.deb) || fail "no package made"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 libavcodec libavformat libswscale libsqlite3-0 libcurl4 libzip4; do
  echo "$depends" | grep -q "$library" || fail "Depends does not name $library: $depends"
done
test "$(dpkg-deb -f "$deb" Section)" = games || fail "not in the games section"

dpkg-deb -x "$deb" "$scratch/root"
usr=$scratch/root/usr
for file in bin/glimmerfen libexec/glimmerfen/glimmerfen-media share/applications/glimmerfen.desktop \
            share/icons/hicolor/scalable/apps/glimmerfen.svg share/glimmerfen/fonts/DejaVuSans.ttf \
            share/glimmerfen/packs/catalog.json share/glimmerfen/packs/media; do
  test -e "$usr/$file" || fail "the package has no $file"
done
grep -q '^Exec=glimmerfen$' "$usr/share/applications/glimmerfen.desktop" || fail "desktop entry"

"$usr/bin/glimmerfen" --version | grep -Eq '^glimmerfen [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version"
help=$("$usr/bin/glimmerfen" --help)
for command in play sim soak make-content check-content timeline make-packs; do
  echo "$help" | grep -q "  $command" || fail "--help does not list $command"
done

# Level 1 from the unpacked tree: its shipped media, its packs, its fonts.
cd "$scratch"
SDL_AUDIODRIVER=dummy "$usr/bin/glimmerfen" play --renderer software --size 270x480 --fixed-step \
  --data "$scratch/data" --script "$script" --trace "$scratch/level1.trace" 2>"$scratch/play.err" ||
  { cat "$scratch/play.err" >&2; fail "level 1 did not play"; }
grep -q 'drew [0-9]* frames, 0 of them blank' "$scratch/play.err" || { cat "$scratch/play.err" >&2; fail "blank frames"; }
grep -q 'media are not in' "$scratch/play.err" && { cat "$scratch/play.err" >&2; fail "media missing"; }
grep -q "level packs from $usr/share/glimmerfen/packs, level 1 and the scenes from $usr/share/glimmerfen/packs/media" \
  "$scratch/play.err" || { cat "$scratch/play.err" >&2; fail "the content did not come from the package"; }
grep -q ' pref LevelPassed 1|' "$scratch/level1.trace" || fail "level 1 was not passed"
echo "deb: $(basename "$deb") installs and plays level 1"
