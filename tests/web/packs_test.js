// Level packs in the page, fetched from the same published catalog and archives as the
// desktop's: a level plays from its stored pack; a download cut by a reload goes on with a
// Range request (the reloaded page the service worker's, which lets it through); offline
// shows the no-connection popup and online again goes on; a pack of deflated entries is
// inflated, checked and stored; a corrupt or altered pack is refused and not fetched again.
// Each case has a browser context of its own, so its storage starts empty.
'use strict';

const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { run, openGame, waitForEnd, check, outputDir } = require('./harness');

const levelTwo = fs.readFileSync(path.join(__dirname, 'scripts/level2.sim'), 'utf8');
// Level 2 asked for, then time for the tests to act while the game waits for its pack.
const levelTwoWaiting = `pref set introplayed int 1
pref set currentlevel int 2
pref set Highestlevel int 2
launch
wait 600
`;

// Bytes of the download the page's store holds for pack `pack`.
function storedDownloadBytes(tab, pack) {
  return tab.evaluate((name) => new Promise((resolve) => {
    const opened = indexedDB.open('glimmerfen-packs');
    opened.onsuccess = () => {
      const db = opened.result;
      if (!db.objectStoreNames.contains('chunks')) return resolve(0);
      const all = db.transaction('chunks').objectStore('chunks').getAll(
        IDBKeyRange.bound([`${name}-`, 0], [`${name}-\uffff`, Infinity]));
      all.onsuccess = () => resolve(all.result.reduce((sum, blob) => sum + blob.size, 0));
      all.onerror = () => resolve(-1);
    };
    opened.onerror = () => resolve(-1);
  }), pack);
}

async function until(what, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await test()) return;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error(`${what}: not within ${seconds} s`);
}

const consoleOf = (lines) => lines.join('\n');

async function levelFromAPack({ server, browser }, out) {
  const { tab, lines, context } = await openGame(browser, server.url, { script: levelTwo });
  // The clips play from the browser's store, not from the archive's URL.
  await tab.waitForFunction(() => GlimmerfenPage.traceText()
    .includes('display videocanvas/partctrl/walk0 1'), null, { timeout: 120000 });
  const sources = await tab.evaluate(() => Array.from(document.querySelectorAll('#videos video'))
    .map((video) => video.currentSrc));
  const result = await waitForEnd(tab, 120);
  const trace = await tab.evaluate(() => GlimmerfenPage.traceText());
  fs.writeFileSync(path.join(out, 'level2.trace'), trace);
  fs.writeFileSync(path.join(out, 'level2_console.txt'), consoleOf(lines));
  check(result.status === 0, `level 2 did not play: ${result.message}\n${consoleOf(lines)}`);
  check(lines.some((line) => /packs: set2 fetched and stored \(\d+ bytes\)/.test(line)),
    `no line says the pack was stored:\n${consoleOf(lines)}`);
  check(trace.includes('display videocanvas/partctrl/walk0 1'),
    'the walk from the pack never showed a picture');
  check(sources.some((source) => source.startsWith('blob:')),
    `no clip plays from the store: ${JSON.stringify(sources)}`);
  // A page that is not a secure origin (plain http on the LAN) hashes without WebCrypto.
  const hashes = await tab.evaluate(async () => {
    const differ = [];
    for (const size of [0, 55, 56, 64, 1000, 300001]) {
      const bytes = new Uint8Array(size).map((_, i) => (i * 7919) & 0xff);
      const web = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      const here = GlimmerfenPacks.sha256WithoutWebCrypto(bytes);
      if (web.join() !== here.join()) differ.push(size);
    }
    return differ;
  });
  check(hashes.length === 0, `the page's own SHA-256 differs at sizes ${hashes}`);
  await context.close();
}

async function resumedAfterAReload({ server, browser }, out) {
  // The first answer for the archive waits until the test lets it go, then ends after a
  // part of the file although it says the whole file's length: a connection cut mid-body.
  const archive = /\/packs\/set2[^/]*\.zip$/;
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  let cut = 0;
  const prepare = async (context) => {
    await context.route(archive, async (route) => {
      const real = await route.fetch();
      const body = await real.body();
      cut = Math.floor(body.length / 3);
      await held;
      await route.fulfill({
        status: 200,
        headers: { 'content-type': 'application/zip', 'content-length': String(body.length) },
        body: body.subarray(0, cut),
      });
    });
  };
  const { tab, lines, context } = await openGame(browser, server.url,
    { script: levelTwoWaiting, prepare });
  // The downloading popup while the pack comes (looked at by a person: docs/web.md).
  await tab.waitForFunction(() => GlimmerfenPage.traceText()
    .includes('active maincanvas/downlodingpopup 1'), null, { timeout: 60000 });
  await new Promise((resolve) => setTimeout(resolve, 500));
  await tab.screenshot({ path: path.join(out, 'download.png') });
  release();
  await until('the cut said', async () => lines.some((line) =>
    line.includes('set2 not fetched: NetworkUnavailable')), 30);
  await context.unroute(archive);
  const kept = await storedDownloadBytes(tab, 'set2');
  check(kept === cut, `the cut download holds ${kept} bytes, not the ${cut} that came`);
  const asked = [];
  tab.on('response', (response) => {
    if (archive.test(response.url())) {
      asked.push({ range: response.request().headers().range || '', status: response.status() });
    }
  });
  // The page reloaded is the service worker's (web/offline_worker.js), which must let the
  // archive's request through as it is, its Range header included.
  await until('the page kept for a start without a network', () => tab.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return !!(registration && registration.active && registration.active.state === 'activated');
  }), 60);
  await tab.addInitScript((text) => { window.GLIMMERFEN_SCRIPT = text; }, levelTwo);
  await tab.reload();
  const result = await waitForEnd(tab, 120);
  fs.writeFileSync(path.join(out, 'resume_console.txt'), consoleOf(lines));
  check(result.status === 0, `level 2 did not play after the reload: ${result.message}`);
  check(await tab.evaluate(() => !!navigator.serviceWorker.controller),
    'the reloaded page is not the service worker\'s');
  check(asked.length >= 1, 'the archive was not asked for after the reload');
  const first = asked[0];
  const from = Number((/^bytes=(\d+)-$/.exec(first.range) || [])[1]);
  check(first.status === 206 && from === kept,
    `the download did not go on with a Range request: ${JSON.stringify(asked)} (kept ${kept})`);
  check(lines.some((line) => line.includes(`going on from byte ${from}`)),
    `no line says the download went on:\n${consoleOf(lines)}`);
  await context.close();
}

async function offlineAndBack({ server, browser }, out) {
  const script = `pref set introplayed int 1
pref set currentlevel int 2
pref set Highestlevel int 2
launch
until active maincanvas/nointernetpopup within 60
until log "Startlevel level 2 part 1" within 120
expect pref set2 1
quit
`;
  const { tab, lines, context } = await openGame(browser, server.url, { script });
  await tab.waitForFunction(() => typeof GlimmerfenPage !== 'undefined');
  await context.setOffline(true);
  await tab.waitForFunction(() => GlimmerfenPage.traceText()
    .includes('active maincanvas/nointernetpopup 1'), null, { timeout: 60000 });
  const shownOffline = await storedDownloadBytes(tab, 'set2');
  await context.setOffline(false);
  const result = await waitForEnd(tab, 150);
  fs.writeFileSync(path.join(out, 'offline_console.txt'), consoleOf(lines));
  check(result.status === 0, `the level did not start once online again: ${result.message}\n` +
    consoleOf(lines));
  check(shownOffline === 0, `bytes arrived while offline: ${shownOffline}`);
  await context.close();
}

// --- Refused packs ----------------------------------------------------------------------
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The archive with one byte of a clip changed: its digest is not the catalog's.
function flippedByte(zip) {
  const bytes = Buffer.from(zip);
  bytes[Math.floor(bytes.length / 2)] ^= 0x40;
  return { zip: bytes, catalog: null, says: 'its SHA-256 is' };
}
// The archive with an entry renamed out of its folder in the directory, published with a
// catalog entry that fits it (size and digest): only the archive rules refuse it.
function entryOutsideItsFolder(zip) {
  const bytes = Buffer.from(zip);
  const directoryAt = bytes.readUInt32LE(bytes.length - 22 + 16);
  const at = bytes.indexOf('video/', directoryAt, 'latin1');
  bytes.write('../../', at, 'latin1');
  return { zip: bytes, catalog: true, says: 'not a relative path' };
}

// The page's published catalog and its set2 archive.
function sampleSet2() {
  const site = process.env.GLIMMERFEN_WEB_OUT || path.resolve(__dirname, '../../build/web');
  const catalog = JSON.parse(fs.readFileSync(path.join(site, 'packs/catalog.json'), 'utf8'));
  return { catalog, real: fs.readFileSync(path.join(site, 'packs', catalog.packs.set2.file)) };
}

async function refused({ server, browser }, out, alter) {
  const { catalog, real } = sampleSet2();
  const entry = catalog.packs.set2;
  const altered = alter.make(real);
  if (altered.catalog) {
    catalog.packs.set2 = { ...entry, sha256: sha256(altered.zip), size: altered.zip.length };
  }
  const asked = { archive: 0, catalog: 0 };
  const prepare = async (context) => {
    await context.route(/\/packs\/set2[^/]*\.zip$/, (route) => {
      asked.archive += 1;
      route.fulfill({ status: 200, contentType: 'application/zip', body: altered.zip });
    });
    await context.route(/\/packs\/catalog\.json$/, (route) => {
      asked.catalog += 1;
      route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(catalog) });
    });
  };
  const { tab, lines, context } = await openGame(browser, server.url, {
    prepare,
    script: `pref set introplayed int 1
pref set currentlevel int 2
pref set Highestlevel int 2
launch
wait 12
quit
`,
  });
  const result = await waitForEnd(tab, 60);
  fs.writeFileSync(path.join(out, `refused_${alter.name}_console.txt`), consoleOf(lines));
  check(result.status === 0, `the script did not hold: ${result.message}`);
  check(lines.some((line) => line.includes('set2 not fetched: Corrupt') && line.includes(altered.says)),
    `no line refuses the pack with '${altered.says}':\n${consoleOf(lines)}`);
  check(asked.archive === 1, `the refused archive was asked for ${asked.archive} times`);
  check(asked.catalog >= 2, `the catalog was read ${asked.catalog} times, never again`);
  check(lines.some((line) => line.includes('not fetched again until the catalog changes its entry')),
    `no later attempt says why it does not fetch:\n${consoleOf(lines)}`);
  // Nothing of the refused download is kept.
  check(await storedDownloadBytes(tab, 'set2') === 0, 'the refused download is kept');
  await context.close();
}

// The sample's archive with every entry deflated (the content tool stores them), published
// with a catalog entry that fits it: the page inflates each entry, checks it against its
// CRC with the game's routine and stores the pack.
function deflatedCopy(zip) {
  const bytes = execFileSync('python3', ['-c', `
import io, sys, zipfile
source = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))
out = io.BytesIO()
with zipfile.ZipFile(out, 'w') as target:
    for info in source.infolist():
        data = source.read(info)
        info.compress_type = zipfile.ZIP_DEFLATED
        target.writestr(info, data)
sys.stdout.buffer.write(out.getvalue())
`], { input: zip, maxBuffer: 64 << 20 });
  return { zip: bytes, catalog: true };
}

async function deflatedPack({ server, browser }, out) {
  const { catalog, real } = sampleSet2();
  const altered = deflatedCopy(real);
  catalog.packs.set2 = { ...catalog.packs.set2, sha256: sha256(altered.zip),
    size: altered.zip.length };
  const prepare = async (context) => {
    await context.route(/\/packs\/set2[^/]*\.zip$/, (route) => route.fulfill({
      status: 200, contentType: 'application/zip', body: altered.zip,
    }));
    await context.route(/\/packs\/catalog\.json$/, (route) => route.fulfill({
      status: 200, contentType: 'application/json', body: JSON.stringify(catalog),
    }));
  };
  const { tab, lines, context } = await openGame(browser, server.url, {
    prepare, script: levelTwoWaiting,
  });
  await until('the deflated pack stored', async () => lines.some((line) =>
    /packs: set2 (fetched and stored|not fetched)/.test(line)), 60);
  fs.writeFileSync(path.join(out, 'deflated_console.txt'), consoleOf(lines));
  check(lines.some((line) => line.includes('packs: set2 fetched and stored')),
    `the deflated pack was not stored:\n${consoleOf(lines)}`);
  const sizes = await tab.evaluate(() => JSON.parse(GlimmerfenPacks.stored('set2')).files);
  const expected = JSON.parse(execFileSync('python3', ['-c', `
import io, json, sys, zipfile
z = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))
print(json.dumps({i.filename: i.file_size for i in z.infolist() if not i.is_dir()}))
`], { input: real }).toString());
  check(JSON.stringify(Object.entries(sizes).sort()) === JSON.stringify(Object.entries(expected).sort()),
    `the stored files differ from the archive's: ${JSON.stringify(sizes)}`);
  await context.close();
}

run('browser.packs', async (setup) => {
  const out = outputDir('packs');
  await levelFromAPack(setup, out);
  await resumedAfterAReload(setup, out);
  await offlineAndBack(setup, out);
  await deflatedPack(setup, out);
  for (const alter of [{ name: 'flipped_byte', make: flippedByte },
    { name: 'entry_outside_its_folder', make: entryOutsideItsFolder }]) {
    await refused(setup, out, alter);
  }
});
