// The page's network reachability follows the browser's: the context set offline reads as
// no connection, online again as a network; a fetch that fails for want of a network reads
// as no connection until one gets through. The page's own media are held from boot, so a
// network lost after it costs nothing of level 1: its clips, pictures and sounds still
// play; what could not be loaded meanwhile is said, and loaded again once the network is
// back.
'use strict';

const { run, openGame, waitForEnd, check } = require('./harness');

// Level 1's first part to its choices (its clips and pictures), then the settings (the
// click sound).
const script = `pref set introplayed int 1
launch
until active maincanvas/s1 within 40
tap maincanvas/settings
wait 0.5
quit
`;

run('browser.network', async ({ server, browser }) => {
  const { context, tab, lines } = await openGame(browser, server.url, { script });
  // What the page asks the network for once offline (the browser's own cache may answer
  // some: the page must not need it).
  let offline = false;
  const askedOffline = [];
  tab.on('request', (request) => {
    if (offline && request.url().includes('/media/')) askedOffline.push(request.url());
  });

  // Offline once the page holds its media.
  await tab.waitForFunction(() => GlimmerfenShippedMedia.state().done, null, { timeout: 30000 });
  const media = await tab.evaluate(() => GlimmerfenShippedMedia.state());
  check(media.held > 0 && media.missing === 0, `the page's media held: ${JSON.stringify(media)}`);
  offline = true;
  await context.setOffline(true);
  const result = await waitForEnd(tab, 60);
  check(result.status === 0, `level 1 offline: the script did not hold: ${result.message}`);
  const trace = await tab.evaluate(() => GlimmerfenPage.traceText());
  check(trace.includes(' sound SoundManager/optionbtn'), 'no click sound was played');
  const missed = lines.filter((line) => /cannot be (played|loaded|had)/.test(line));
  check(missed.length === 0 && askedOffline.length === 0,
    `level 1 offline went to the network:\n${[...missed, ...askedOffline].join('\n')}`);

  // A clip the page does not hold, asked for offline: said, and loaded again when the
  // network is back (a failed element would stay failed).
  const clip = await tab.evaluate(() => {
    const id = GlimmerfenPage.videoOpen('media/videos/level1/part1/Level1Part1_r0.mp4?again');
    GlimmerfenPage.videoPlay(id);
    return id;
  });
  await tab.waitForFunction((id) => GlimmerfenPage.videoState(id)[6] === 1, clip, { timeout: 10000 });
  check(lines.some((line) => line.includes('Level1Part1_r0.mp4?again cannot be played')),
    'the clip that could not be loaded is not said');
  await context.setOffline(false);
  await tab.waitForFunction((id) => {
    const [ready, presented, , , , , failed] = GlimmerfenPage.videoState(id);
    return ready === 1 && presented > 0 && failed === 0;
  }, clip, { timeout: 15000 }).catch(() => { throw new Error('the clip is not loaded again online'); });
  await tab.evaluate((id) => GlimmerfenPage.videoClose(id), clip);

  const state = () => tab.evaluate(() => GlimmerfenNetwork.state());
  const seen = [];
  await tab.evaluate(() => {
    window.networkChanges = [];
    GlimmerfenNetwork.onChange((now) => window.networkChanges.push(now));
  });

  check(await state() === 2, 'an online page does not read as on a network');
  await context.setOffline(true);
  await tab.waitForFunction(() => !navigator.onLine);
  check(await state() === 0, 'the offline context does not read as no connection');
  // A fetch of the page's own fails while offline, and says so.
  const offlineFetch = await tab.evaluate(() => fetch('index.html', { cache: 'no-store' })
    .then(() => 'answered', (error) => {
      GlimmerfenNetwork.fetchFailed();
      return error.name;
    }));
  check(offlineFetch === 'TypeError', `a fetch while offline: ${offlineFetch}`);
  await context.setOffline(false);
  await tab.waitForFunction(() => navigator.onLine);
  check(await state() === 2, 'online again does not read as on a network');

  // Online as far as the browser knows, but the server cannot be reached.
  await tab.evaluate(() => GlimmerfenNetwork.fetchFailed());
  check(await state() === 0, 'a failed fetch does not read as no connection');
  await tab.evaluate(() => fetch('index.html', { cache: 'no-store' })
    .then(() => GlimmerfenNetwork.fetchSucceeded()));
  check(await state() === 2, 'a fetch that got through does not read as on a network');
  seen.push(...await tab.evaluate(() => window.networkChanges));
  check(JSON.stringify(seen) === JSON.stringify([0, 2, 0, 2]),
    `the changes heard: ${JSON.stringify(seen)}`);
});
