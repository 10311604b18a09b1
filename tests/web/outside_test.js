// The page's hands on the world outside the game: a link of the settings opens in a new
// window (window.open, without a way back to the page), and a game over vibrates the phone
// (navigator.vibrate). Both are seen through wrappers put in before the page loads; the
// new window is not opened (the tests' network is closed).
'use strict';

const { run, openGame, waitForEnd, check } = require('./harness');

const script = `pref set introplayed int 1
launch
until active maincanvas/s1 within 30
tap maincanvas/settings
wait 0.2
tap SettingsCanvas/panel/privacyPolicy
wait 0.2
tap SettingsCanvas/panel/back
wait 0.3
choose wrong
until active maincanvas/gameover within 30
wait 0.5
quit
`;

function observeOutside() {
  window.opened = [];
  window.vibrations = [];
  window.open = (...args) => {
    window.opened.push(args);
    return null;
  };
  Object.defineProperty(navigator, 'vibrate', {
    configurable: true,
    value: (pattern) => {
      window.vibrations.push(pattern);
      return true;
    },
  });
}

run('browser.outside', async ({ server, browser }) => {
  const { tab, lines } = await openGame(browser, server.url, { script, before: observeOutside });
  const result = await waitForEnd(tab, 90);
  check(result.status === 0, `the script did not hold: ${result.message}`);
  const seen = await tab.evaluate(() => ({
    opened: window.opened,
    vibrations: window.vibrations,
    trace: GlimmerfenPage.traceText(),
  }));
  check(seen.trace.includes(' link https://example.invalid/privacy'), 'the game opened no link');
  check(JSON.stringify(seen.opened) ===
    JSON.stringify([['https://example.invalid/privacy', '_blank', 'noopener,noreferrer']]),
    `the page opened ${JSON.stringify(seen.opened)}`);
  check(seen.trace.includes(' vibrate'), 'the game did not vibrate at the game over');
  check(seen.vibrations.length === 1 && seen.vibrations[0] > 0,
    `the page vibrated ${JSON.stringify(seen.vibrations)}`);
  check(!lines.some((line) => line.startsWith('page error')), `page errors:\n${lines.join('\n')}`);
});
