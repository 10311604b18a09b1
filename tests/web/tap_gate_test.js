// Where the browser holds sound back until a gesture (its default policy, as on a phone),
// the page asks for one tap before the game starts; the tap starts the intro with its
// sound, and the game's time begins with it, so the intro and everything timed by it play
// as they would have without the gate.
'use strict';

const { run, openGame, waitForEnd, waitForTrace, pause, check } = require('./harness');

const script = `launch
until log "Startlevel level 1 part 1" within 60
expect pref introplayed 1
quit
`;

run('browser.tap_gate', async ({ server, browser }) => {
  const { tab, lines } = await openGame(browser, server.url, { script });
  await tab.waitForSelector('#tap', { state: 'visible', timeout: 30000 });
  await pause(tab, 1000);
  const waiting = await tab.evaluate(() => ({
    trace: GlimmerfenPage.traceText(),
    game: GlimmerfenPage.gameTime(),
    audio: GlimmerfenPage.audioState(),
  }));
  check(waiting.audio === 'suspended', `the sound is not held back (${waiting.audio})`);
  check(waiting.game === null && waiting.trace === '',
    `the game started before the tap: ${waiting.trace}`);

  await tab.click('#tap');
  await waitForTrace(tab, 'video videocanvas/intro play intro', 20);
  await pause(tab, 500);
  const intro = await tab.evaluate(() => {
    const clip = [...document.querySelectorAll('#videos video')]
      .find((v) => v.dataset.media.includes('intro') && !v.paused);
    const played = GlimmerfenPage.traceText().split('\n')
      .find((line) => line.includes('video videocanvas/intro play intro'));
    return {
      gate: document.getElementById('tap').hidden,
      audio: GlimmerfenPage.audioState(),
      game: GlimmerfenPage.gameTime(),
      playedAt: Number(played.split(' ')[0]),
      clip: clip ? { at: clip.currentTime } : null,
      sound: GlimmerfenPage.clipSounds().find((sound) => sound.url.includes('intro')),
    };
  });
  check(intro.gate, 'the gate stays over the game after the tap');
  check(intro.audio === 'running', `the sound does not start with the tap (${intro.audio})`);
  check(intro.clip, 'the intro does not play after the tap');
  // Through the context the tap started, so that the clip's sound and clock begin at once.
  check(intro.sound && intro.sound.through === 'context' && intro.sound.level > 0,
        `the intro plays without sound: ${JSON.stringify(intro.sound)}`);
  // The intro started with the game's clock: its picture and the game's time agree.
  const sincePlay = intro.game - intro.playedAt;
  check(Math.abs(intro.clip.at - sincePlay) < 0.4,
    `the intro is at ${intro.clip.at} s, ${sincePlay} s after the game played it`);

  const result = await waitForEnd(tab, 90);
  check(result.status === 0, `the script did not hold: ${result.message}`);
  check(!lines.some((line) => line.startsWith('page error')), `page errors:\n${lines.join('\n')}`);
}, { tapForSound: true });
