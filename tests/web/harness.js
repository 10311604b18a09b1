// The browser tests' harness: build/web/ served by nginx with the project's own config
// (web/nginx.conf.in) on a free loopback port, and Debian's chromium in headless mode
// driven by playwright-core (no browser download). Each test file starts one of each and
// ends both, whatever happens.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

// Without the browser, the server or the pinned playwright-core, a test is skipped (77).
function skip(why) {
  console.log(`browser: skipped, ${why}`);
  process.exit(77);
}
let chromium;
try {
  ({ chromium } = require('playwright-core'));
} catch (error) {
  skip('no playwright-core in tests/web/node_modules (scripts/setup installs it)');
}
for (const tool of ['/usr/bin/chromium', '/usr/sbin/nginx']) {
  if (!process.env.GLIMMERFEN_CHROMIUM && !fs.existsSync(tool)) {
    skip(`no ${tool} (scripts/setup installs chromium and nginx)`);
  }
}

const root = path.resolve(__dirname, '../..');
// The page to test: build/web, or the folder scripts/web was told to build (CTest's).
const page = path.resolve(root, process.env.GLIMMERFEN_WEB_OUT || 'build/web');

// Flags for a closed network and for tests: no background traffic, and sound without a
// tap unless a test asks for the browser's own policy (the page's tap gate). Never
// --virtual-time-budget: it stops video.
const chromiumArgs = [
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-default-apps',
  '--disable-renderer-backgrounding',
  '--disable-background-timer-throttling',
];
const soundWithoutTap = '--autoplay-policy=no-user-gesture-required';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, child, seconds = 10) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    if (child.exitCode !== null) throw new Error(`nginx ended at once (status ${child.exitCode})`);
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => {
        socket.end();
        resolve(true);
      });
      socket.once('error', () => resolve(false));
    });
    if (open) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`nginx did not listen on ${port} within ${seconds} s`);
}

// nginx serving build/web (or the folder `site`) on 127.0.0.1; `stop()` ends it.
async function serve(site = page) {
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    throw new Error('no build/web/index.html: scripts/web builds the page');
  }
  const prefix = fs.mkdtempSync(path.join(os.tmpdir(), 'glimmerfen-nginx-'));
  fs.mkdirSync(path.join(prefix, 'tmp'));
  const port = await freePort();
  const config = fs.readFileSync(path.join(root, 'web/nginx.conf.in'), 'utf8')
    .replaceAll('@PREFIX@', prefix)
    .replaceAll('@ROOT@', site)
    .replaceAll('@LISTEN@', `127.0.0.1:${port}`);
  fs.writeFileSync(path.join(prefix, 'nginx.conf'), config);
  const child = spawn('nginx', ['-p', prefix, '-c', path.join(prefix, 'nginx.conf')], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  await waitForPort(port, child);
  return {
    url: `http://127.0.0.1:${port}/`,
    port,
    prefix,
    async stop() {
      if (child.exitCode === null) {
        const ended = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await ended;
      }
      fs.rmSync(prefix, { recursive: true, force: true });
    },
  };
}

// `tapForSound`: the browser holds sound back until a gesture, as it does for a player.
// `backForwardCache`: pages left are kept in the back-forward cache, as a phone's browser
// keeps them (playwright-core switches it off by default). `args`: more of chromium's flags.
async function launchBrowser({ tapForSound = false, backForwardCache = false, args = [] } = {}) {
  return chromium.launch({
    executablePath: process.env.GLIMMERFEN_CHROMIUM || '/usr/bin/chromium',
    args: [...chromiumArgs, ...(tapForSound ? [] : [soundWithoutTap]), ...args],
    ignoreDefaultArgs: backForwardCache ? ['--disable-back-forward-cache'] : [],
  });
}

// A page of the game at `url` in a phone-sized window; `script` (text) drives it, `shots`
// are the moments at which the page keeps the canvas' picture (web/page.js), `before` runs
// in the page before its own scripts, `prepare(context, tab)` before it is opened. Console
// lines are kept in `lines`.
async function openGame(browser, url, { script = null, shots = [], width = 360, height = 640,
  scale = 1.5, query = '', before = null, prepare = null } = {}) {
  const context = await browser.newContext({
    viewport: { width, height },
    deviceScaleFactor: scale,
    isMobile: false,
    hasTouch: true,
    // The share falls back to the clipboard where the browser has no share sheet.
    permissions: ['clipboard-read', 'clipboard-write'],
  });
  const tab = await context.newPage();
  const lines = [];
  tab.on('console', (message) => lines.push(message.text()));
  tab.on('pageerror', (error) => lines.push(`page error: ${error.message}`));
  await tab.addInitScript(({ text, times }) => {
    if (text !== null) window.GLIMMERFEN_SCRIPT = text;
    window.GLIMMERFEN_SHOTS = times;
  }, { text: script, times: shots });
  if (before) await tab.addInitScript(before);
  if (prepare) await prepare(context, tab);
  await tab.goto(`${url}${query}`);
  return { context, tab, lines };
}

// Waits (real time: the clips play in real time) until the scripted run has ended.
async function waitForEnd(tab, seconds) {
  await tab.waitForFunction(() => GlimmerfenPage.result() !== null, null, {
    timeout: seconds * 1000,
    polling: 250,
  });
  return tab.evaluate(() => GlimmerfenPage.result());
}

// Runs `body` as one test: prints what failed and sets the exit status. `browserOptions`
// go to launchBrowser.
async function run(name, body, browserOptions = {}) {
  const started = Date.now();
  let server = null;
  let browser = null;
  try {
    server = await serve();
    browser = await launchBrowser(browserOptions);
    await body({ server, browser });
    console.log(`${name}: passed in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  } catch (error) {
    console.error(`${name}: FAILED: ${error.stack || error.message}`);
    process.exitCode = 1;
  } finally {
    if (browser) await browser.close().catch(() => {});
    if (server) await server.stop();
  }
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// Where the tests leave what they saw (traces, screenshots) for a person to look at.
function outputDir(name) {
  const dir = path.join(process.env.GLIMMERFEN_WEB_TEST_OUT || path.join(root, 'build/web-test'),
    name);
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// Waits (real time) until the page's trace has a line containing `text`.
async function waitForTrace(tab, text, seconds) {
  await tab.waitForFunction((t) => GlimmerfenPage.traceText().includes(t), text, {
    timeout: seconds * 1000,
    polling: 50,
  });
}

// Real time passing in the page (the clips play in it).
const pause = (tab, ms) => tab.waitForTimeout(ms);

module.exports = {
  root, page, serve, launchBrowser, openGame, waitForEnd, waitForTrace, pause, run, check, outputDir,
};
