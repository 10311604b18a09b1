// A page built with a catalog key (build_signed_page.sh) checks the catalog's signature
// with WebCrypto's Ed25519: the signed catalog is taken and its pack plays; an altered
// catalog, one signed by another key and one without a signature are each refused, said
// once in the log, while the pack already stored is still given.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { run, openGame, waitForEnd, check, outputDir } = require('./harness');

const page = process.env.GLIMMERFEN_WEB_OUT;
const refusal = 'the catalog is not signed by a key this build trusts, or was changed after it ' +
  'was signed; it is not used';

// Level 2 (its pack stored before) starts; the background downloader then asks for set3.
const levelTwoThenSet3 = `pref set introplayed int 1
pref set currentlevel int 2
pref set Highestlevel int 2
launch
until log "Startlevel level 2 part 1" within 60
wait 8
quit
`;

run('browser.signed_catalog', async ({ server, browser }) => {
  const out = outputDir('signed_catalog');
  const catalog = fs.readFileSync(path.join(page, 'packs/catalog.json'));
  const signature = fs.readFileSync(path.join(page, 'packs/catalog.json.sig'), 'utf8');

  // The signed catalog: level 2 fetches and plays its pack.
  const first = await openGame(browser, server.url, {
    script: fs.readFileSync(path.join(__dirname, 'scripts/level2.sim'), 'utf8'),
  });
  let result = await waitForEnd(first.tab, 120);
  fs.writeFileSync(path.join(out, 'signed_console.txt'), first.lines.join('\n'));
  check(result.status === 0, `the signed catalog's pack did not play: ${result.message}\n` +
    first.lines.join('\n'));
  check(!first.lines.some((line) => line.includes('not signed')), 'the signed catalog was refused');

  const altered = Buffer.concat([catalog, Buffer.from(' ')]);
  const { privateKey } = crypto.generateKeyPairSync('ed25519');
  const otherKey = `${crypto.sign(null, catalog, privateKey).toString('base64')}\n`;
  const cases = [
    { name: 'altered', catalog: altered, signature, says: refusal },
    { name: 'other_key', catalog, signature: otherKey, says: refusal },
    { name: 'unsigned', catalog, signature: null, says: 'no signature' },
  ];
  for (const c of cases) {
    // The same browser storage as the first visit: set2 is on the device.
    const tab = await first.context.newPage();
    const lines = [];
    tab.on('console', (message) => lines.push(message.text()));
    const asked = [];
    await tab.route(/\/packs\/(catalog\.json|catalog\.json\.sig|set3[^/]*\.zip)$/, (route) => {
      const url = route.request().url();
      asked.push(url.slice(url.lastIndexOf('/') + 1));
      if (url.endsWith('catalog.json')) {
        return route.fulfill({ status: 200, contentType: 'application/json', body: c.catalog });
      }
      if (url.endsWith('.sig')) {
        return c.signature === null ? route.fulfill({ status: 404, body: 'not found' })
          : route.fulfill({ status: 200, body: c.signature });
      }
      return route.continue();
    });
    await tab.addInitScript((text) => { window.GLIMMERFEN_SCRIPT = text; }, levelTwoThenSet3);
    await tab.goto(server.url);
    result = await waitForEnd(tab, 90);
    fs.writeFileSync(path.join(out, `${c.name}_console.txt`), lines.join('\n'));
    check(result.status === 0, `${c.name}: level 2 did not start from its stored pack: ` +
      `${result.message}\n${lines.join('\n')}`);
    const refused = lines.filter((line) => line.includes('set3 not fetched: Corrupt') &&
      line.includes(c.says));
    check(refused.length === 1, `${c.name}: the refusal is said ${refused.length} times:\n` +
      lines.join('\n'));
    check(asked.filter((file) => file === 'catalog.json').length >= 2,
      `${c.name}: the catalog was not read again: ${asked.join(' ')}`);
    check(!asked.some((file) => file.endsWith('.zip')), `${c.name}: set3 was fetched: ${asked}`);
    await tab.close();
  }
});
