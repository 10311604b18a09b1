// The preferences in the browser: progress the game stored survives a reload of the page,
// and a second tab of the same site is told the game is already open and writes nothing.
'use strict';

const fs = require('fs');
const path = require('path');
const { run, openGame, waitForEnd, check, outputDir } = require('./harness');

// The intro plays to its end, which stores "introplayed" and the level to start.
const firstVisit = `launch
until log "Startlevel level 1 part 1" within 40
expect pref introplayed 1
quit
`;
// After the reload the store holds what the first visit stored.
const secondVisit = `expect pref introplayed 1
expect pref Highestlevel 1
launch
wait 1
quit
`;
// A second tab writes into the store directly; it must not reach the browser's storage.
const otherTab = `pref set othertab int 5
launch
wait 1
quit
`;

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
  result = await waitForEnd(tab, 60);
  fs.writeFileSync(path.join(out, 'console.txt'), lines.join('\n') + '\n');
  check(result.status === 0, `after the reload: ${result.message}`);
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
});
