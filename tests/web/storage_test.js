// The preferences in the browser: progress the game stored survives a reload of the page,
// and a second tab of the same site is told the game is already open and writes nothing.
// A page left for another (kept in the back-forward cache) stops its clips and its clock,
// writes what the browser had not taken yet and lets go of the store, so that a tab opened
// meanwhile is not refused; back, it goes on where it was and holds the store again, or,
// when the store was written meanwhile, loads again from the saved progress.
'use strict';

const fs = require('fs');
const path = require('path');
const { run, openGame, waitForEnd, waitForTrace, pause, check, outputDir } = require('./harness');

// The intro plays to its end, which stores "introplayed" and the level to start.
const firstVisit = `launch
until log "Startlevel level 1 part 1" within 40
expect pref introplayed 1
quit
`;
// After the reload the store holds what the first visit stored; level 1 then plays on
// while the test opens a second tab and leaves the page and comes back.
const secondVisit = `expect pref introplayed 1
expect pref Highestlevel 1
launch
until log "Startlevel level 1 part 1" within 40
wait 120
quit
`;
// A script named by a link (`?script=`): it must neither read nor write the player's store.
const linked = `expect nopref introplayed
pref set Highestlevel int 9
launch
wait 1
expect pref Highestlevel 9
quit
`;
// A second tab writes into the store directly; it must not reach the browser's storage.
const otherTab = `pref set othertab int 5
launch
wait 1
quit
`;

// The browser's storage full until `window.fullQuota` is false again.
function fillQuota() {
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    if (window.fullQuota) throw new DOMException('the quota is full', 'QuotaExceededError');
    return setItem.call(this, key, value);
  };
  window.fullQuota = true;
}

const lockFree = (tab) => tab.evaluate(() =>
  navigator.locks.request('glimmerfen-store', { ifAvailable: true }, (lock) => lock !== null));
const clipTimes = (tab) => tab.evaluate(() => [...document.querySelectorAll('#videos video')]
  .filter((v) => v.currentTime > 0)
  .map((v) => ({ src: v.dataset.media, at: v.currentTime, paused: v.paused })));

run('browser.storage', async ({ server, browser }) => {
  const out = outputDir('storage');
  const { context, tab, lines } = await openGame(browser, server.url, { script: firstVisit });
  let result = await waitForEnd(tab, 90);
  check(result.status === 0, `the first visit did not hold: ${result.message}`);
  check(await tab.evaluate(() => localStorage.getItem('glimmerfen:introplayed')) === 'i:1',
    'the intro\'s end is not in localStorage');

  // The same tab, reloaded: a later init script sets the script the page runs.
  await tab.addInitScript((text) => { window.GLIMMERFEN_SCRIPT = text; }, secondVisit);
  await tab.reload();
  await waitForTrace(tab, 'Startlevel level 1 part 1', 60);
  result = await tab.evaluate(() => GlimmerfenPage.result());
  check(result === null, `after the reload: ${result && result.message}`);
  check(await tab.evaluate(() => GlimmerfenStorage.holder()) === 1,
    'the reloaded page does not hold the store');

  // A second tab while the first is open.
  const second = await context.newPage();
  const secondLines = [];
  second.on('console', (message) => secondLines.push(message.text()));
  await second.addInitScript((text) => { window.GLIMMERFEN_SCRIPT = text; }, otherTab);
  await second.goto(server.url);
  result = await waitForEnd(second, 60);
  fs.writeFileSync(path.join(out, 'second_tab_console.txt'), secondLines.join('\n') + '\n');
  check(result.status === 0, `the second tab's script did not hold: ${result.message}`);
  check(await second.evaluate(() => GlimmerfenStorage.holder()) === -1,
    'the second tab was not refused the store');
  const note = await second.evaluate(() => document.getElementById('already-open')?.textContent);
  check(note && note.includes('already open in another tab'), `no refusal shown: ${note}`);
  check(await second.evaluate(() => localStorage.getItem('glimmerfen:othertab')) === null,
    'the second tab wrote into the store');
  check(secondLines.some((line) => line.includes('already open in another tab')),
    'the second tab\'s log does not say why it saves nothing');
  check(await tab.evaluate(() => localStorage.getItem('glimmerfen:introplayed')) === 'i:1',
    'the first tab\'s progress is gone');
  await second.close();

  // A write the browser does not take (its quota full), then room again; the page is left
  // for another before the game writes anything more.
  await tab.evaluate(fillQuota);
  check(await tab.evaluate(() => GlimmerfenStorage.write('keptwrite', 'i:7')) === false,
    'a write into a full quota was taken');
  await tab.evaluate(() => {
    window.fullQuota = false;
    window.beforeTheCache = true;
  });
  const left = { game: await tab.evaluate(() => GlimmerfenPage.gameTime()), clips: await clipTimes(tab) };
  check(left.clips.some((clip) => !clip.paused), 'no clip plays before the page is left');
  const elsewhere = `${server.url}packs/catalog.json`;
  await tab.goto(elsewhere);
  check(await tab.evaluate(() => localStorage.getItem('glimmerfen:keptwrite')) === 'i:7',
    'the write the browser had not taken is lost when the page is left');
  const third = await context.newPage();
  await third.goto(elsewhere);
  check(await lockFree(third), 'a page in the back-forward cache keeps the store from a new tab');
  await third.close();
  await pause(tab, 1000);

  // Back: the same page, its clock and clips where they were, then going on; the store held.
  await tab.goBack({ waitUntil: 'commit' });
  await tab.waitForFunction(() => GlimmerfenStorage.holder() === 1, null, { timeout: 5000 })
    .catch(() => { throw new Error('the page back from the cache does not hold the store'); });
  check(await tab.evaluate(() => window.beforeTheCache === true),
    'the page was loaded again rather than kept in the back-forward cache');
  const back = await tab.evaluate(() => GlimmerfenPage.gameTime());
  check(back - left.game < 0.3, `the game's time ran on in the cache: ${left.game} to ${back}`);
  for (const clip of await clipTimes(tab)) {
    const before = left.clips.find((c) => c.src === clip.src);
    check(!before || Math.abs(clip.at - before.at) < 0.3,
      `${clip.src} ran on in the cache: ${before && before.at} to ${clip.at}`);
  }
  await pause(tab, 1000);
  const after = { game: await tab.evaluate(() => GlimmerfenPage.gameTime()), clips: await clipTimes(tab) };
  check(after.game - back > 0.5, `the game does not go on: ${back} to ${after.game}`);
  check(after.clips.some((clip) => !clip.paused), 'no clip plays again after the page is back');
  check(!await lockFree(tab), 'the page back from the cache does not hold the lock');

  // Left again, and the store written meanwhile (the game played elsewhere): back, the page
  // loads again from what is stored.
  await tab.goto(elsewhere);
  await tab.evaluate(() => localStorage.setItem('glimmerfen:Highestlevel', 'i:2'));
  const reloaded = tab.waitForEvent('load', { timeout: 15000 });
  await tab.goBack({ waitUntil: 'commit' });
  await reloaded.catch(() => { throw new Error('the page back over a changed store is not loaded again'); });
  check(lines.some((line) => line.includes('played in another tab while this page was away')),
    'the page does not say why it loads again');
  await tab.waitForFunction(() => window.beforeTheCache === undefined &&
    GlimmerfenStorage.holder() === 1, null, { timeout: 10000 })
    .catch(() => { throw new Error('the page loaded again does not hold the store'); });

  // A link's script, in a tab beside this one: it runs on a store of its own, neither
  // reading the player's (the intro was played) nor writing it, nor asking for it.
  const linkTab = await context.newPage();
  const linkLines = [];
  linkTab.on('console', (message) => linkLines.push(message.text()));
  await linkTab.route('**/scripts/linked.sim',
    (route) => route.fulfill({ body: linked, contentType: 'text/plain' }));
  await linkTab.goto(`${server.url}?script=scripts/linked.sim`);
  result = await waitForEnd(linkTab, 60);
  check(result.status === 0, `the linked script did not hold: ${result.message}`);
  check(await tab.evaluate(() => localStorage.getItem('glimmerfen:Highestlevel')) !== 'i:9',
    'the linked script wrote the player\'s progress');
  check(!linkLines.some((line) => line.includes('already open')),
    `the linked script asked for the player's store:\n${linkLines.join('\n')}`);
  await linkTab.close();

  fs.writeFileSync(path.join(out, 'console.txt'), lines.join('\n') + '\n');
  check(!lines.some((line) => line.startsWith('page error')), `page errors:\n${lines.join('\n')}`);
  // Not even the page left for, which names no icon, misses one.
  check(!lines.some((line) => line.includes('404')), `missing files:\n${lines.join('\n')}`);
}, { backForwardCache: true });
