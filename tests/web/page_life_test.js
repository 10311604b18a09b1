// The page around the game: the screen kept awake while a level plays (a Wake Lock, let go
// when the page is hidden and when the game ends, taken again when it is shown; one the
// browser refuses is asked for again at the next tap or show, once), full screen on request
// (the corner button, the F key), a hidden page pausing the clips, the sound and the game's
// time, all going on where they were when it is shown again, and the page's icon and web
// app manifest (nothing the page asks for is missing).
'use strict';

const { run, openGame, waitForEnd, waitForTrace, pause, check } = require('./harness');

// A level playing for long enough to hide and show the page and go full screen in it.
const script = `pref set introplayed int 1
launch
until log "Startlevel level 1 part 1" within 30
wait 8
quit
`;

// Every request for a screen wake lock and every release, in `window.wakeLocks`. The
// browser's own lock is used where it grants one; a stand-in where it has none. The next
// `window.refuseWakeLocks` requests are refused, as a browser does before a gesture.
function observeWakeLocks() {
  window.wakeLocks = [];
  window.refuseWakeLocks = 1;
  const refuse = () => {
    window.refuseWakeLocks -= 1;
    window.wakeLocks.push('refused');
    return Promise.reject(new DOMException('not now', 'NotAllowedError'));
  };
  const watch = (lock) => {
    window.wakeLocks.push('request');
    lock.addEventListener('release', () => window.wakeLocks.push('release'));
    return lock;
  };
  if (navigator.wakeLock) {
    const request = navigator.wakeLock.request.bind(navigator.wakeLock);
    navigator.wakeLock.request = (type) =>
      (window.refuseWakeLocks > 0 ? refuse() : request(type).then(watch));
  } else {
    const standIn = () => {
      const lock = new EventTarget();
      lock.released = false;
      lock.release = async () => {
        if (lock.released) return;
        lock.released = true;
        lock.dispatchEvent(new Event('release'));
      };
      return lock;
    };
    Object.defineProperty(navigator, 'wakeLock', {
      value: { request: async () => (window.refuseWakeLocks > 0 ? refuse() : watch(standIn())) },
    });
  }
}

// The page hidden or shown, as a phone's home button or a tab switch does (a headless
// browser never hides its pages itself).
async function setHidden(tab, hidden) {
  await tab.evaluate((on) => {
    if (on) {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    } else {
      delete document.visibilityState;
      delete document.hidden;
    }
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// The game's clock and every clip element that is playing (or was, before a hide).
const snapshot = (tab) => tab.evaluate(() => ({
  game: GlimmerfenPage.gameTime(),
  audio: GlimmerfenPage.audioState(),
  awake: GlimmerfenPage.wakeLockHeld(),
  locks: window.wakeLocks.slice(),
  clips: [...document.querySelectorAll('#videos video')]
    .filter((v) => v.currentTime > 0)
    .map((v) => ({ src: v.dataset.media.split('/').pop(), paused: v.paused, at: v.currentTime })),
}));

const refusals = (lines) => lines.filter((line) => line.includes('no wake lock')).length;

// A tap on the clip while no choice is on screen (the part's walk): it presses nothing.
const tapClip = (tab) => tab.mouse.click(180, 200);
// A tap on the clip, then up to 5 s for the page to hold a wake lock (a test then says
// whether it does).
async function tapForWakeLock(tab) {
  await tapClip(tab);
  await tab.waitForFunction(() => GlimmerfenPage.wakeLockHeld(), null, { timeout: 5000 })
    .catch(() => {});
}

// The page's icon and manifest, as the browser reads them: the manifest's fields and every
// icon it and the page name, loaded as pictures.
async function checkInstallable(tab, context) {
  const cdp = await context.newCDPSession(tab);
  const manifest = await cdp.send('Page.getAppManifest');
  check(manifest.errors.length === 0, `the manifest: ${JSON.stringify(manifest.errors)}`);
  const data = JSON.parse(manifest.data);
  check(data.name === 'Glimmerfen' && data.display === 'fullscreen' &&
    data.orientation === 'portrait' && /^#[0-9a-f]{6}$/.test(data.theme_color),
  `the manifest says ${manifest.data}`);
  const icons = await tab.evaluate(async (listed) => {
    const named = [...document.querySelectorAll('link[rel~="icon"], link[rel="apple-touch-icon"]')]
      .map((link) => ({ src: link.getAttribute('href'), sizes: link.getAttribute('sizes') || '' }));
    const load = ({ src }) => new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve({ src, width: image.naturalWidth, height: image.naturalHeight });
      image.onerror = () => resolve({ src, width: 0, height: 0 });
      image.src = new URL(src, new URL('manifest.webmanifest', location.href)).href;
    });
    return Promise.all([...listed, ...named].map(load));
  }, data.icons);
  check(icons.length > data.icons.length + 1, 'the page names no icon of its own');
  for (const icon of icons) check(icon.width > 0 && icon.width === icon.height, `icon ${JSON.stringify(icon)}`);
  for (const { src, sizes } of data.icons.filter((i) => i.sizes !== 'any')) {
    const found = icons.find((icon) => icon.src === src);
    check(`${found.width}x${found.height}` === sizes, `${src} is not ${sizes}: ${JSON.stringify(found)}`);
  }
}

run('browser.page_life', async ({ server, browser }) => {
  const missing = [];
  const { tab, lines, context } = await openGame(browser, server.url, {
    script,
    before: observeWakeLocks,
    // As a phone's browser does for a page it shows (headless chromium refuses it otherwise).
    prepare: (ctx, page) => {
      page.on('response', (response) => {
        if (response.status() >= 400) missing.push(`${response.status()} ${response.url()}`);
      });
      return ctx.grantPermissions(['screen-wake-lock']);
    },
  });
  await waitForTrace(tab, 'Startlevel level 1 part 1', 60);
  await pause(tab, 700);

  // The first request was refused, said once, and not asked again by itself; the next tap
  // asks once more, and gets it.
  const refused = await snapshot(tab);
  check(JSON.stringify(refused.locks) === '["refused"]' && !refused.awake,
    `wake locks before a tap: ${refused.locks}`);
  check(refusals(lines) === 1, `refusals said: ${refusals(lines)}`);
  await tapForWakeLock(tab);

  // A level plays: the screen is kept awake.
  const playing = await snapshot(tab);
  check(playing.awake, 'no wake lock is held while the level plays');
  check(JSON.stringify(playing.locks) === '["refused","request"]', `wake locks: ${playing.locks}`);
  await tapClip(tab);
  const shown = playing.clips.filter((clip) => !clip.paused);
  check(shown.length > 0, `no clip plays: ${JSON.stringify(playing.clips)}`);

  // Hidden: the clips, the sound and the game's time stand still, and the lock goes.
  await setHidden(tab, true);
  const hidAt = await snapshot(tab);
  await pause(tab, 1500);
  const hidden = await snapshot(tab);
  check(hidden.audio === 'suspended', `the sound goes on in a hidden page (${hidden.audio})`);
  check(!hidden.awake && hidden.locks.at(-1) === 'release', `a hidden page holds the lock: ${hidden.locks}`);
  check(hidden.game - hidAt.game < 0.1,
    `the game's time ran on while hidden: ${hidAt.game} to ${hidden.game}`);
  for (const clip of shown) {
    const now = hidden.clips.find((c) => c.src === clip.src);
    check(now && now.paused, `${clip.src} plays on in a hidden page`);
    check(Math.abs(now.at - hidAt.clips.find((c) => c.src === clip.src).at) < 0.05,
      `${clip.src} moved on while hidden`);
  }

  // Shown again: everything goes on from where it stood, together. The lock is asked for
  // again, refused this once, and taken at the next tap.
  await tab.evaluate(() => { window.refuseWakeLocks = 1; });
  await setHidden(tab, false);
  await pause(tab, 1000);
  const back = await snapshot(tab);
  check(back.audio === 'running', `the sound does not resume (${back.audio})`);
  check(JSON.stringify(back.locks) === '["refused","request","release","refused"]' && !back.awake,
    `wake locks after the show: ${back.locks}`);
  check(refusals(lines) === 2, `refusals said: ${refusals(lines)}`);
  await tapForWakeLock(tab);
  const tapped = await snapshot(tab);
  check(tapped.awake && tapped.locks.at(-1) === 'request', `the lock is not taken again: ${tapped.locks}`);
  const gameRan = back.game - hidden.game;
  check(gameRan > 0.5 && gameRan < 1.5, `the game's time after the show: ${gameRan} s in 1 s`);
  for (const clip of shown) {
    const now = back.clips.find((c) => c.src === clip.src);
    if (!now) continue;  // the part moved on to its next clip
    const clipRan = now.at - hidden.clips.find((c) => c.src === clip.src).at;
    check(!now.paused, `${clip.src} does not play again`);
    check(Math.abs(clipRan - gameRan) < 0.3,
      `${clip.src} and the game drifted apart: ${clipRan} s against ${gameRan} s`);
  }

  // Full screen from the corner button, left with the F key.
  await tab.click('#fullscreen');
  const fullScreen = (on) => tab.waitForFunction((want) => (document.fullscreenElement !== null) === want,
    on, { timeout: 5000 });
  // The button goes in full screen and comes back out of it (the change's event may come a
  // frame after the state).
  const button = (state, why) => tab.waitForSelector('#fullscreen', { state, timeout: 5000 })
    .catch(() => { throw new Error(why); });
  await fullScreen(true);
  await button('hidden', 'the full-screen button stays over the game');
  await tab.keyboard.press('f');
  await fullScreen(false);
  await button('visible', 'the full-screen button does not come back');
  await tab.keyboard.press('f');
  await fullScreen(true);

  // The game ends: the screen may sleep again.
  const result = await waitForEnd(tab, 60);
  check(result.status === 0, `the script did not hold: ${result.message}`);
  await tab.waitForFunction(() => !GlimmerfenPage.wakeLockHeld(), null, { timeout: 5000 })
    .catch(() => {});
  const ended = await snapshot(tab);
  check(!ended.awake && ended.locks.at(-1) === 'release',
    `the lock outlives the game: ${ended.locks}`);

  // A clip that played to its end while the page was hidden stays at its end when shown.
  const clip = await tab.evaluate(() => {
    const id = GlimmerfenPage.videoOpen('media/videos/level1/part1/Level1Part1_wroung1loop.mp4');
    GlimmerfenPage.videoPlay(id);
    return id;
  });
  await tab.waitForFunction((id) => GlimmerfenPage.videoState(id)[5] === 1, clip, { timeout: 15000 });
  await setHidden(tab, true);
  await setHidden(tab, false);
  await pause(tab, 500);
  const after = await tab.evaluate((id) => GlimmerfenPage.videoState(id), clip);
  check(after[5] === 1 && after[2] > 3.5, `a clip at its end played again: ${after}`);
  check(!lines.some((line) => line.startsWith('page error')), `page errors:\n${lines.join('\n')}`);

  await checkInstallable(tab, context);
  check(missing.length === 0, `the page asked for what is not there:\n${missing.join('\n')}`);
});
