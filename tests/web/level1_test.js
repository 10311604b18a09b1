// The page boots and plays the intro and level 1 on the sample content, driven by a script
// of the simulator's language: the script holds, the trace is the simulator's kind of
// trace, and across every hand-over between clips the canvas, read back in the page,
// shows no blank and no frozen frame.
'use strict';

const fs = require('fs');
const path = require('path');
const { run, openGame, waitForEnd, check, outputDir } = require('./harness');

const script = fs.readFileSync(path.join(__dirname, 'scripts/level1.sim'), 'utf8');

run('browser.level1', async ({ server, browser }) => {
  const { tab, lines } = await openGame(browser, server.url, { script, query: '?probe=1' });
  const result = await waitForEnd(tab, 240);
  const trace = await tab.evaluate(() => GlimmerfenPage.traceText());
  const counts = await tab.evaluate(() => GlimmerfenPage.handoverCounts());
  // The clips' pictures were made by the page's worker, not drawn from the elements.
  const workerPictures = await tab.evaluate(() => GlimmerfenVideoPictures.workerMs().length);
  const out = outputDir('level1');
  fs.writeFileSync(path.join(out, 'level1.trace'), trace);
  fs.writeFileSync(path.join(out, 'console.txt'), lines.join('\n') + '\n');
  fs.writeFileSync(path.join(out, 'handovers.json'), JSON.stringify(counts, null, 1));

  check(result.status === 0, `the script did not hold: ${result.message}`);
  // The simulator's trace: `T KIND DETAIL`, T in seconds with three decimals.
  const traceLines = trace.split('\n').filter((line) => line !== '');
  for (const line of traceLines) {
    check(/^\d+\.\d{3} [a-z-]+( .*)?$/.test(line), `not a trace line: ${JSON.stringify(line)}`);
  }
  for (const expected of [
    ' launch', ' scene Game', ' video videocanvas/intro play intro', ' pref introplayed 1',
    'Level1Part1_walk0.mp4', 'Level1Part3_r0.mp4', ' active maincanvas/gameover 1',
    ' active maincanvas/levelsucces 1', ' pref Highestlevel 2', ' quit',
  ]) {
    check(trace.includes(expected), `the trace has no line with ${JSON.stringify(expected)}`);
  }
  check(!lines.some((line) => line.startsWith('page error')), `page errors:\n${lines.join('\n')}`);
  check(counts.handovers >= 6, `only ${counts.handovers} clip starts were seen`);
  const said = (kind) => counts.where.filter((w) => w[kind])
    .map((w) => `${w.from} to ${w.to}: ${w.at} ms after it, held ${w.held} ms`).join('; ');
  check(counts.blank === 0, `${counts.blank} blank frame(s) at the hand-overs: ${said('blank')}`);
  check(counts.frozen === 0, `${counts.frozen} frozen frame(s) at the hand-overs: ${said('frozen')}`);
  check(workerPictures > counts.handovers,
    `the worker made ${workerPictures} clip pictures: the page drew the elements instead`);
  check(!lines.some((line) => line.includes('clips are drawn from their elements')),
    `the page gave up its picture worker:\n${lines.join('\n')}`);
});
