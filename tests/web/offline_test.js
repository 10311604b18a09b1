// The page starts again without a network: loaded once online, it keeps its own files and
// its shipped media (web/offline_worker.js); loaded again with the browser context offline,
// its tap gate, the intro, level 1's first part to its choices and the level map come up
// with nothing said missing and nothing asked of the server. The kept files answer byte
// ranges as the server does. A new build served online (a changed file, or only a changed
// worker) is taken whole at the next load and its cache is the only one left; a build the
// server is half way through publishing is refused and the one before stays. A page on
// plain http other than localhost has no service worker: it says so once and plays on.
//
// The page is served from a copy of the test's page, which the test changes as a new build.
'use strict';

const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {
  root, page, serve, launchBrowser, openGame, waitForEnd, run, check, outputDir,
} = require('./harness');

// The first visit only boots (the game's progress stays that of a first launch).
const firstVisit = `launch
wait 1
quit
`;
// Offline: the intro, level 1's first part to its choices, the level played on to its end
// and home to the level map.
const offlineVisit = `launch
until active videocanvas/intro/introcontrol within 30
until log "Startlevel level 1 part 1" within 60
until active maincanvas/s1 within 40
autochoose right
until active maincanvas/levelsucces within 200
autochoose off
wait 0.6
tap levelsucces/panel/Home
expect active levelselector
quit
`;

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const versionOf = (site) => /const version = '([0-9a-f]{64})'/
  .exec(fs.readFileSync(path.join(site, 'offline_worker.js'), 'utf8'))[1];
const cacheOf = (version) => `glimmerfen-page-${version.slice(0, 16)}`;
const stamp = (site) => execFileSync('sh', [path.join(root, 'web/stamp_worker.sh'), site])
  .toString().trim();
const missingSaid = (lines) => lines.filter((line) =>
  /cannot be (played|loaded|had)|not kept|page error|could not start/.test(line));
// What nginx was asked, a line a request ("GET /path HTTP/1.1").
const asked = (server) => fs.readFileSync(path.join(server.prefix, 'access.log'), 'utf8')
  .split('\n').filter(Boolean).map((line) => /"([A-Z]+ [^"]*)"/.exec(line)[1]);

// `tab.evaluate(fn, arg)`, given up after `seconds` (a tab caught between two loads may
// never answer).
const inPage = (tab, fn, arg, seconds = 30) => Promise.race([tab.evaluate(fn, arg),
  new Promise((resolve, reject) => setTimeout(() => reject(new Error('the page does not answer')),
    seconds * 1000))]);

async function until(what, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    // A tab between two loads may not answer: it is asked again.
    const answer = await Promise.race([test().catch(() => false),
      new Promise((resolve) => setTimeout(() => resolve(false), 5000))]);
    if (answer) return;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error(`${what}: not within ${seconds} s`);
}

// The page's caches and, for each, its files' paths and SHA-256.
const caches = (tab) => inPage(tab, async () => {
  const hex = (buffer) => [...new Uint8Array(buffer)]
    .map((byte) => byte.toString(16).padStart(2, '0')).join('');
  const all = {};
  for (const name of await window.caches.keys()) {
    const cache = await window.caches.open(name);
    all[name] = {};
    for (const request of await cache.keys()) {
      const body = await (await cache.match(request)).arrayBuffer();
      all[name][new URL(request.url).pathname.slice(1)] =
        hex(await crypto.subtle.digest('SHA-256', body));
    }
  }
  return all;
});

// Every file of the build in `site` that the worker keeps, with its SHA-256.
function buildFiles(site) {
  const files = {};
  const walk = (dir) => {
    for (const entry of fs.readdirSync(path.join(site, dir), { withFileTypes: true })) {
      const name = path.posix.join(dir, entry.name);
      if (entry.isDirectory()) {
        if (name !== 'packs') walk(name);
      } else if (name !== 'offline_worker.js') {
        files[name] = sha256(fs.readFileSync(path.join(site, name)));
      }
    }
  };
  walk('');
  return files;
}

const workerState = (tab) => inPage(tab, async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  return {
    active: registration && registration.active ? registration.active.state : null,
    waiting: !!(registration && registration.waiting),
    controlled: !!navigator.serviceWorker.controller,
  };
});

async function loadedAgainOffline(server, browser, site, out) {
  const { context, tab, lines } = await openGame(browser, server.url, { script: firstVisit });
  await tab.waitForSelector('#tap', { state: 'visible', timeout: 30000 });
  await tab.click('#tap');
  const version = versionOf(site);
  await until('the page kept', async () => {
    const state = await workerState(tab);
    return state.active === 'activated' && (await tab.evaluate(() => window.caches.keys()))
      .includes(`glimmerfen-page-${version.slice(0, 16)}`);
  }, 60);
  check(JSON.stringify(Object.keys(await caches(tab))) === JSON.stringify([cacheOf(version)]),
    `the caches after the first visit: ${Object.keys(await caches(tab))}`);

  await context.setOffline(true);
  const before = asked(server).length;
  await tab.addInitScript((text) => { window.GLIMMERFEN_SCRIPT = text; }, offlineVisit);
  await tab.reload();
  await tab.waitForSelector('#tap', { state: 'visible', timeout: 30000 });
  await tab.click('#tap');
  const result = await waitForEnd(tab, 240);
  // The level map the offline run ends on, for a person to look at.
  await tab.screenshot({ path: path.join(out, 'offline_level_map.png') });
  const trace = await tab.evaluate(() => GlimmerfenPage.traceText());
  fs.writeFileSync(path.join(out, 'offline.trace'), trace);
  fs.writeFileSync(path.join(out, 'offline_console.txt'), lines.join('\n'));
  check(result.status === 0, `offline, the script did not hold: ${result.message}`);
  check(trace.includes('video videocanvas/intro play intro'), 'offline, no intro');
  check((await workerState(tab)).controlled, 'the page loaded offline is not the worker\'s');
  check(missingSaid(lines).length === 0, `offline, said:\n${missingSaid(lines).join('\n')}`);
  // The browser itself may still ask for the worker's script (its update check).
  const reached = asked(server).slice(before).filter((line) => !line.includes('/offline_worker.js'));
  check(reached.length === 0, `offline, the server was asked:\n${reached.join('\n')}`);

  // Byte ranges of a kept file, as the server answers them (a clip's element asks so).
  const timing = fs.readFileSync(path.join(site, 'media/timing.txt'));
  const size = timing.length;
  const ranges = await tab.evaluate(async (asks) => Promise.all(asks.map(async (range) => {
    const response = await fetch('media/timing.txt', { headers: { Range: range } });
    return { range, status: response.status, contentRange: response.headers.get('Content-Range'),
      body: await response.text() };
  })), ['bytes=0-9', 'bytes=10-', `bytes=-5`, `bytes=5-${size + 100}`, `bytes=${size}-`, 'none']);
  const expected = {
    'bytes=0-9': [206, `bytes 0-9/${size}`, timing.subarray(0, 10)],
    'bytes=10-': [206, `bytes 10-${size - 1}/${size}`, timing.subarray(10)],
    'bytes=-5': [206, `bytes ${size - 5}-${size - 1}/${size}`, timing.subarray(size - 5)],
    [`bytes=5-${size + 100}`]: [206, `bytes 5-${size - 1}/${size}`, timing.subarray(5)],
    [`bytes=${size}-`]: [416, `bytes */${size}`, Buffer.alloc(0)],
    none: [200, null, timing],
  };
  for (const got of ranges) {
    const [status, contentRange, body] = expected[got.range];
    check(got.status === status && got.contentRange === contentRange &&
      got.body === body.toString(), `the kept timing for Range ${got.range}: ` +
      `${got.status} ${got.contentRange}, ${got.body.length} bytes`);
  }
  await context.setOffline(false);
  return { context, tab, lines };
}

// The page's worker stamped from another source (a worker of a newer build), its media list
// and stamping script beside it.
function stampWithAnotherWorker(site) {
  const source = fs.mkdtempSync(path.join(os.tmpdir(), 'glimmerfen-worker-'));
  try {
    for (const file of ['stamp_worker.sh', 'media_list.js', 'offline_worker.js']) {
      fs.copyFileSync(path.join(root, 'web', file), path.join(source, file));
    }
    fs.appendFileSync(path.join(source, 'offline_worker.js'), '// a newer worker\n');
    return execFileSync('sh', [path.join(source, 'stamp_worker.sh'), site]).toString().trim();
  } finally {
    fs.rmSync(source, { recursive: true, force: true });
  }
}

// New builds: a page's file changed, then only the worker changed. Each is kept beside the
// build before while that one serves the page, and taken over whole at the next load.
const newBuilds = [
  {
    name: 'a changed file',
    make: (site) => {
      fs.appendFileSync(path.join(site, 'page.css'), '/* another build */\n');
      return stamp(site);
    },
  },
  { name: 'a changed worker', make: stampWithAnotherWorker },
];

async function newBuildTakenWhole(server, site, { context, tab, lines }) {
  let version = versionOf(site);
  for (const build of newBuilds) {
    const before = version;
    version = build.make(site);
    check(version !== before && version === versionOf(site), `${build.name}, the same version`);
    // The old build serves this load; the browser finds the new worker, which keeps its build.
    await tab.addInitScript((text) => { window.GLIMMERFEN_SCRIPT = text; }, firstVisit);
    await tab.reload();
    await until(`${build.name}: the new build kept`, async () => (await workerState(tab)).waiting,
      60);
    // The next load is the new build's.
    await tab.reload();
    await until(`${build.name}: the new build taken over`, async () => {
      const names = await tab.evaluate(() => window.caches.keys()).catch(() => []);
      return names.length === 1 && names[0] === cacheOf(version);
    }, 30);
    const css = await inPage(tab, async () => {
      const response = await fetch('page.css');
      return { kept: response.headers.get('Glimmerfen-Kept'), text: await response.text() };
    });
    check(css.kept === version.slice(0, 16) && css.text.includes('/* another build */'),
      `${build.name}: the page's css after the new build: kept by ${css.kept}`);
    const kept = (await caches(tab))[cacheOf(version)];
    const files = buildFiles(site);
    const differ = Object.keys({ ...files, ...kept }).filter((file) => files[file] !== kept[file]);
    check(differ.length === 0,
      `${build.name}: the kept build differs from the served one: ${differ.join(', ')}`);
  }

  // Half way through publishing: the worker names one build, a file is of the next.
  fs.appendFileSync(path.join(site, 'page.css'), '/* a third build */\n');
  stamp(site);
  fs.appendFileSync(path.join(site, 'page.css'), '/* a fourth */\n');
  await tab.reload();
  await until('the half-published build said', async () =>
    lines.some((line) => line.includes('not kept for a start without a network')), 60);
  const names = Object.keys(await caches(tab));
  check(JSON.stringify(names) === JSON.stringify([cacheOf(version)]),
    `the caches after a half-published build: ${names}`);
  await context.close();
}

// Plain http on another host than localhost (the name mapped to the loopback): no worker.
async function notASecureOrigin(server) {
  const browser = await launchBrowser({
    args: ['--host-resolver-rules=MAP glimmerfen.test 127.0.0.1'],
  });
  try {
    const script = `launch
until log "Startlevel level 1 part 1" within 60
quit
`;
    const { tab, lines } = await openGame(browser, `http://glimmerfen.test:${server.port}/`,
      { script });
    const result = await waitForEnd(tab, 90);
    check(result.status === 0, `on plain http, the script did not hold: ${result.message}`);
    await until('the page says it cannot start offline', async () =>
      lines.some((line) => line.includes('cannot start again without a network')), 30);
    const said = lines.filter((line) => line.includes('cannot start again without a network'));
    check(said.length === 1, `said ${said.length} times: ${said.join('\n')}`);
  } finally {
    await browser.close();
  }
}

run('browser.offline', async ({ browser }) => {
  const out = outputDir('offline');
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'glimmerfen-site-'));
  fs.chmodSync(site, 0o755);  // nginx's workers read it
  fs.cpSync(page, site, { recursive: true });
  const server = await serve(site);
  try {
    const visited = await loadedAgainOffline(server, browser, site, out);
    await newBuildTakenWhole(server, site, visited);
    await notASecureOrigin(server);
  } finally {
    await server.stop();
    fs.rmSync(site, { recursive: true, force: true });
  }
}, { tapForSound: true });
