// The page around the game: the screen kept awake while a level plays (a Wake Lock, let go
// when the page is hidden and when the game ends, taken again when it is shown), full
// screen on request (the corner button, the F key), and a hidden page pausing the clips,
// the sound and the game's time, all going on where they were when it is shown again.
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
// browser's own lock is used where it grants one; a stand-in where it has none.
function observeWakeLocks() {
  window.wakeLocks = [];
  const watch = (lock) => {
    window.wakeLocks.push('request');
    lock.addEventListener('release', () => window.wakeLocks.push('release'));
    return lock;
  };
  if (navigator.wakeLock) {
    const request = navigator.wakeLock.request.bind(navigator.wakeLock);
    navigator.wakeLock.request = (type) => request(type).then(watch);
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
      value: { request: async () => watch(standIn()) },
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
    .map((v) => ({ src: v.src.split('/').pop(), paused: v.paused, at: v.currentTime })),
}));

run('browser.page_life', async ({ server, browser }) => {
  const { tab, lines } = await openGame(browser, server.url, {
    script,
    before: observeWakeLocks,
    // As a phone's browser does for a page it shows (headless chromium refuses it otherwise).
    prepare: (context) => context.grantPermissions(['screen-wake-lock']),
  });
  await waitForTrace(tab, 'Startlevel level 1 part 1', 60);
  await pause(tab, 700);

  // A level plays: the screen is kept awake.
  const playing = await snapshot(tab);
  check(playing.awake, 'no wake lock is held while the level plays');
  check(JSON.stringify(playing.locks) === '["request"]', `wake locks: ${playing.locks}`);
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

  // Shown again: everything goes on from where it stood, together.
  await setHidden(tab, false);
  await pause(tab, 1000);
  const back = await snapshot(tab);
  check(back.audio === 'running', `the sound does not resume (${back.audio})`);
  check(back.awake && back.locks.at(-1) === 'request', `the lock is not taken again: ${back.locks}`);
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
});
