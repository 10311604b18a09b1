// Touches on the canvas reach the game through its hit testing, one finger at a time: a
// second finger while one is down does nothing, and a tap where the right choice's
// picture is drawn chooses it.
'use strict';

const { run, openGame, waitForEnd, waitForTrace, pause, check } = require('./harness');

const script = `pref set introplayed int 1
launch
until active maincanvas/s1 within 30
until active maincanvas/succes1/tick within 60
quit
`;
const scale = 1.5;

run('browser.input', async ({ server, browser }) => {
  let cdp = null;
  const { tab, lines } = await openGame(browser, server.url, {
    script,
    scale,
    prepare: async (context, page) => { cdp = await context.newCDPSession(page); },
  });
  await waitForTrace(tab, 'active maincanvas/s1 1', 60);
  // Where the page draws the right choice's picture, in CSS pixels of the page.
  const right = await tab.evaluate((ratio) => new Promise((resolve) => {
    const draw = GlimmerfenPage.drawPicture;
    GlimmerfenPage.drawPicture = (url, x, y, w, h, ...rest) => {
      if (url.endsWith('_right.png')) {
        GlimmerfenPage.drawPicture = draw;
        resolve({ x: (x + w / 2) / ratio, y: (y + h / 2) / ratio });
      }
      return draw(url, x, y, w, h, ...rest);
    };
  }), scale);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x, y, id, radiusX: 1, radiusY: 1 })),
  });
  // The sounds of a choice: the right one's, or the wrong clip's.
  const sounds = () => tab.evaluate(() => GlimmerfenPage.traceText().split('\n')
    .filter((line) => / sound (SoundManager\/rightclick|videocanvas\/partctrl)$/.test(line)).length);

  // A finger rests on the clip, away from the buttons; a second one taps the right choice.
  const before = await sounds();
  const resting = [180, 300];
  await touch('touchStart', [resting]);
  await touch('touchStart', [resting, [right.x, right.y]]);
  await pause(tab, 100);
  await touch('touchEnd', []);
  await pause(tab, 500);
  check(await sounds() === before, 'a second finger made a choice');
  check(!(await tab.evaluate(() => GlimmerfenPage.traceText())).includes('succes1/tick'),
    'a second finger chose');

  // One finger on the right choice chooses it.
  await tab.touchscreen.tap(right.x, right.y);
  const result = await waitForEnd(tab, 30);
  check(result.status === 0, `the tap did not choose: ${result.message}`);
  check((await tab.evaluate(() => GlimmerfenPage.traceText())).includes('sound SoundManager/rightclick'),
    'no sound of the right choice');
  check(!lines.some((line) => line.startsWith('page error')), `page errors:\n${lines.join('\n')}`);
});
