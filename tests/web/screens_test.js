// The reference screens in the browser: the tour of the window build's reference pictures
// (tests/desktop/screens/tour.sim) played in the page at 540 x 960, the canvas kept at the
// same moments of the game (the boot loader, a choice over a clip, the success screen, the
// level map, the settings with the share's notice), saved for a person to look at beside
// tests/desktop/reference/, and compared with them: the same screen drawn from the same
// model differs only in the fonts' rasterising, the moment of a clip and the content (the
// window tests' references are drawn on the synthetic content, the page plays the sample;
// the choice is compared with docs/screens/540x960/, on the sample), so most pixels agree.
'use strict';

const fs = require('fs');
const path = require('path');
const { root, run, openGame, waitForEnd, check, outputDir } = require('./harness');

const script = fs.readFileSync(path.join(root, 'tests/desktop/screens/tour.sim'), 'utf8');
const shots = [
  { name: 'boot_loader', after: ' launch', delay: 0.9 },
  { name: 'choice_panel', after: ' active maincanvas/s1 1', delay: 1.0 },
  { name: 'level_success', after: ' active maincanvas/levelsucces 1', delay: 1.45 },
  { name: 'level_map', after: ' active levelselector/parentAd 0', delay: 0.47 },
  { name: 'settings', after: ' share ', delay: 1.0 },
];
// The share of pixels that may differ by more than a sixth of the range in a channel.
const kMostDifferent = 0.35;

// A share sheet that refuses (as a desktop browser with no share target does): the tour's
// share is offered to it first, then goes to the clipboard with the notice.
function refusingShareSheet() {
  window.offeredShares = [];
  navigator.share = (data) => {
    window.offeredShares.push(data.text);
    return Promise.reject(new DOMException('no share target', 'NotAllowedError'));
  };
}

run('browser.screens', async ({ server, browser }) => {
  const { tab, lines } = await openGame(browser, server.url, {
    script, shots, width: 540, height: 960, scale: 1, before: refusingShareSheet,
  });
  const result = await waitForEnd(tab, 300);
  check(result.status === 0, `the tour did not hold: ${result.message}`);
  const shared = await tab.evaluate(async () => ({
    offered: window.offeredShares,
    copied: await navigator.clipboard.readText(),
  }));
  check(shared.offered.length === 1 && shared.offered[0].includes('https://example.invalid/app'),
    `offered to the share sheet: ${JSON.stringify(shared.offered)}`);
  check(shared.copied === shared.offered[0], `the clipboard holds ${JSON.stringify(shared.copied)}`);
  const taken = await tab.evaluate(() => GlimmerfenPage.shots());
  const out = outputDir('screens');
  fs.writeFileSync(path.join(out, 'console.txt'), lines.join('\n') + '\n');
  check(taken.length === shots.length,
    `took ${taken.length} of ${shots.length} screens: ${taken.map((s) => s.name).join(', ')}`);
  const report = [];
  for (const shot of taken) {
    const png = Buffer.from(shot.png.split(',')[1], 'base64');
    fs.writeFileSync(path.join(out, `${shot.name}.png`), png);
    // The choice is on the sample content in docs/screens/540x960/, the others
    // on the synthetic content in the window tests' references.
    const referencePath = shot.name === 'choice_panel' ? 'docs/screens/540x960/choice.png'
      : `tests/desktop/reference/${shot.name}.png`;
    const reference = fs.readFileSync(path.join(root, referencePath));
    const share = await tab.evaluate(async ([a, b]) => {
      const load = (data) => new Promise((resolve, reject) => {
        const image = new Image();
        image.onload = () => resolve(image);
        image.onerror = reject;
        image.src = `data:image/png;base64,${data}`;
      });
      const [one, two] = await Promise.all([load(a), load(b)]);
      const pixels = (image) => {
        const c = document.createElement('canvas');
        c.width = 540;
        c.height = 960;
        const g = c.getContext('2d');
        g.drawImage(image, 0, 0, 540, 960);
        return g.getImageData(0, 0, 540, 960).data;
      };
      const p = pixels(one);
      const q = pixels(two);
      let off = 0;
      for (let i = 0; i < p.length; i += 4) {
        const d = Math.max(Math.abs(p[i] - q[i]), Math.abs(p[i + 1] - q[i + 1]),
          Math.abs(p[i + 2] - q[i + 2]));
        if (d > 42) off += 1;
      }
      return off / (p.length / 4);
    }, [png.toString('base64'), reference.toString('base64')]);
    report.push(`${shot.name}: ${(share * 100).toFixed(1)} % of the pixels differ from the window's`);
  }
  fs.writeFileSync(path.join(out, 'compared.txt'), report.join('\n') + '\n');
  console.log(report.join('\n'));
  for (const [i, line] of report.entries()) {
    const share = Number(line.match(/([\d.]+) %/)[1]) / 100;
    check(share <= kMostDifferent, `${taken[i].name} is another screen than the window's: ${line}`);
  }
});
