// A phone's notch and bars: the page reads the browser's safe-area insets (env(safe-area-
// inset-*), the page being viewport-fit=cover) and hands them to the game, whose screens
// then keep inside them, following new insets and a turn of the phone; the full-screen
// button keeps clear of them too.
'use strict';

const { run, openGame, waitForTrace, pause, check } = require('./harness');

const script = `pref set introplayed int 1
launch
until log "Startlevel level 1 part 1" within 30
wait 600
`;
const scale = 1.5;

// The box around everything the game drew in each frame (canvas pixels, from the top
// left), from the page's drawing calls.
function recordDrawn() {
  const page = GlimmerfenPage;
  window.drawnFrames = [];
  let box = null;
  const grow = (x, y, w, h) => {
    if (!(w > 0 && h > 0)) return;
    box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x + w),
      Math.max(box[3], y + h)] : [x, y, x + w, y + h];
  };
  const wrap = (name) => {
    const drawn = page[name];
    page[name] = (...args) => {
      const at = { drawShape: 0, drawPicture: 1, drawText: 1, drawVideo: 1, drawIcon: 2 }[name];
      grow(...args.slice(at, at + 4));
      return drawn(...args);
    };
  };
  ['drawShape', 'drawPicture', 'drawIcon', 'drawVideo', 'drawText'].forEach(wrap);
  const begin = page.drawBegin;
  page.drawBegin = (...args) => {
    if (box) window.drawnFrames.push(box.map(Math.round));
    if (window.drawnFrames.length > 10) window.drawnFrames.shift();
    box = null;
    return begin(...args);
  };
}

run('browser.safe_area', async ({ server, browser }) => {
  let cdp = null;
  const { tab } = await openGame(browser, server.url, {
    script,
    scale,
    prepare: async (context, page) => { cdp = await context.newCDPSession(page); },
  });
  const setInsets = (insets) => cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
  await waitForTrace(tab, 'Startlevel level 1 part 1', 60);
  await tab.evaluate(recordDrawn);

  // What the game drew in its last frames, against the screen less the insets.
  const expectLayout = async (insets, what) => {
    await pause(tab, 600);
    const seen = await tab.evaluate(() => ({
      reported: GlimmerfenPage.safeArea(),
      width: GlimmerfenPage.screenWidth(),
      height: GlimmerfenPage.screenHeight(),
      frames: window.drawnFrames.slice(),
      button: document.getElementById('fullscreen').getBoundingClientRect().toJSON(),
    }));
    const px = ['left', 'top', 'right', 'bottom'].map((edge) => Math.round((insets[edge] || 0) * scale));
    check(JSON.stringify(seen.reported) === JSON.stringify(px),
      `${what}: the page reports ${seen.reported}, the browser's insets are ${px}`);
    const area = [px[0], px[1], seen.width - px[2], seen.height - px[3]];
    check(seen.frames.length > 3, `${what}: no frames drawn`);
    for (const box of seen.frames) {
      check(box[0] >= area[0] - 1 && box[1] >= area[1] - 1 && box[2] <= area[2] + 1 &&
        box[3] <= area[3] + 1, `${what}: drawn at ${box}, outside the safe area ${area}`);
    }
    // The screens fill the safe area's height: moved and resized, not merely cut.
    const last = seen.frames.at(-1);
    check(Math.abs(last[1] - area[1]) <= 2 && Math.abs(last[3] - area[3]) <= 2,
      `${what}: drawn from ${last[1]} to ${last[3]}, the safe area is ${area[1]} to ${area[3]}`);
    check(seen.button.left >= (insets.left || 0) + 8 &&
      seen.button.bottom <= tabHeight() - (insets.bottom || 0) - 8,
      `${what}: the full-screen button is under the insets: ${JSON.stringify(seen.button)}`);
  };
  let viewport = { width: 360, height: 640 };
  const tabHeight = () => viewport.height;

  await expectLayout({}, 'no insets');
  const portrait = { top: 44, bottom: 34, left: 0, right: 0 };
  await setInsets(portrait);
  await expectLayout(portrait, 'a notch at the top');

  // The phone turned: the notch on the left, the home bar at the bottom.
  viewport = { width: 640, height: 360 };
  const turn = (type, angle) => cdp.send('Emulation.setDeviceMetricsOverride', {
    ...viewport, deviceScaleFactor: scale, mobile: false, screenOrientation: { type, angle },
  });
  const landscape = { top: 0, bottom: 21, left: 44, right: 0 };
  await setInsets(landscape);
  await turn('landscapePrimary', 90);
  await expectLayout(landscape, 'turned to landscape');
  // Half a turn more: the notch goes to the right, and no size changes.
  const otherWay = { top: 0, bottom: 21, left: 0, right: 44 };
  await setInsets(otherWay);
  await turn('landscapeSecondary', 270);
  await expectLayout(otherWay, 'turned the other way');

  await setInsets({ top: 0, bottom: 0, left: 0, right: 0 });
  await expectLayout({}, 'the insets gone');
});
