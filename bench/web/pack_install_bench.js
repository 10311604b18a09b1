// One pack fetched, verified and stored in the browser against the desktop delivery on the
// same file from the same nginx (bench/goals: web_pack_install_vs_native_ratio); run by
// bench/pack_install_figures, which prints what this prints:
//
//   web_pack_install_ms     the page (a browser process of its own each run, a fresh
//                           context): from the delivery's first step (the catalog's fetch)
//                           to the pack stored with its record (web/packs.js' own clock),
//                           as the game asks for level 2's pack at launch
//   native_pack_install_ms  the desktop delivery (glimmerfen_pack_install, a process of its
//                           own each run): from the retrieval to the request done
//   web_pack_install_vs_native_ratio  the one median over the other
// The two alternate RUNS times (default 5); the pack is PACK (default set2) of the page's
// packs/.
'use strict';

const { execFileSync } = require('child_process');
const path = require('path');
const { serve, launchBrowser, openGame } = require('../../tests/web/harness');

const runs = Number(process.env.RUNS || 5);
const pack = process.env.PACK || 'set2';
const build = process.env.GLIMMERFEN_BUILD_DIR || path.resolve(__dirname, '../../build/default');
const level = Number(pack.replace(/^set/, ''));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function webRun(server) {
  const browser = await launchBrowser();
  try {
    const { tab } = await openGame(browser, server.url, {
      script: `pref set introplayed int 1
pref set currentlevel int ${level}
pref set Highestlevel int ${level}
launch
wait 300
`,
    });
    await tab.waitForFunction((name) => GlimmerfenPacks.storedAt(name) !== null, pack,
      { timeout: 120000, polling: 50 });
    return await tab.evaluate((name) => GlimmerfenPacks.storedAt(name) - GlimmerfenPacks.firstStartedAt(),
      pack);
  } finally {
    await browser.close();
  }
}

function nativeRun(server) {
  const out = execFileSync(path.join(build, 'bench/glimmerfen_pack_install'),
    [`${server.url}packs`, pack], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  const match = /figure native_pack_install_ms ([\d.]+)/.exec(out);
  if (!match) throw new Error(`the desktop delivery did not store ${pack}: ${out}`);
  return Number(match[1]);
}

(async () => {
  const server = await serve();
  try {
    const web = [];
    const native = [];
    for (let i = 0; i < runs; ++i) {
      native.push(nativeRun(server));
      web.push(await webRun(server));
    }
    const webMs = median(web);
    const nativeMs = median(native);
    console.log(`figure web_pack_install_vs_native_ratio ${(webMs / nativeMs).toFixed(3)}`);
    console.log(`figure web_pack_install_ms ${webMs.toFixed(1)}`);
    console.log(`figure native_pack_install_ms ${nativeMs.toFixed(1)}`);
  } finally {
    await server.stop();
  }
})().catch((error) => {
  console.error(`pack_install_bench: ${error.stack || error.message}`);
  process.exit(1);
});
