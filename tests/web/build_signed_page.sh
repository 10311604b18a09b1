#!/bin/sh
# The tests' page built with a catalog key, for browser.signed_catalog: a key made now (its
# secret never written down), the web build configured with its public key
# (GLIMMERFEN_CATALOG_KEYS) in BUILD, and the page of PAGE copied to OUT with that build's
# game and the catalog signed (packs/catalog.json.sig), as make-packs --sign writes it.
#   build_signed_page.sh SOURCE PAGE BUILD OUT
# Exits 77 (skipped) with a line that says why when emscripten or node is missing.
set -eu
source_dir=$1 page=$2 build=$3 out=$4
for tool in emcc node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "web: skipped, no $tool (scripts/setup installs emscripten and nodejs)"
    exit 77
  fi
done
rm -rf "$out"
mkdir -p "$out"
cp -r "$page/." "$out/"
# The key, and the catalog's signature: Ed25519 over the file's exact bytes, base64 and a
# line end. Prints the public key's 64 hex digits.
public=$(node -e '
  const crypto = require("crypto");
  const fs = require("fs");
  const { publicKey, privateKey } = crypto.generateKeyPairSync("ed25519");
  const catalog = fs.readFileSync(process.argv[1]);
  fs.writeFileSync(process.argv[1] + ".sig",
    crypto.sign(null, catalog, privateKey).toString("base64") + "\n");
  process.stdout.write(publicKey.export({ format: "der", type: "spki" }).subarray(-32)
    .toString("hex"));
' "$out/packs/catalog.json")
cd "$source_dir"
# emscripten's link step runs node scripts that look for their modules (acorn) here.
export NODE_PATH=/usr/share/nodejs
cmake --preset web -B "$build" -DGLIMMERFEN_CATALOG_KEYS="$public" >/dev/null
cmake --build "$build" --target glimmerfen-web
cp "$build/game.js" "$build/game.wasm" "$out/"
echo "$public" >"$out/catalog_key.txt"
# Another game is another build: the service worker's version is made again.
sh web/stamp_worker.sh "$out" >/dev/null
echo "web: the signed page is in $out (catalog key $public)"
