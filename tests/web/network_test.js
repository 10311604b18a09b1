// The page's network reachability follows the browser's: the context set offline reads as
// no connection, online again as a network; a fetch that fails for want of a network reads
// as no connection until one gets through.
'use strict';

const { run, openGame, waitForEnd, check } = require('./harness');

const script = `launch
wait 1
quit
`;

run('browser.network', async ({ server, browser }) => {
  const { context, tab } = await openGame(browser, server.url, { script });
  const result = await waitForEnd(tab, 60);
  check(result.status === 0, `the script did not hold: ${result.message}`);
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
