// The web page's figures in headless chromium, the page served by nginx on loopback
// (tests/web/harness.js); run by bench/page_figures, which prints what this prints:
//
//   first-frame  web_first_frame_ms: from the start of the navigation to the end of the
//                first frame the game drew (performance.now() in the page, whose zero is
//                the navigation's start), a fresh browser context each time (nothing
//                cached), the median of RUNS (default 7)
//   level1       level 1 on the sample played by tests/web/scripts/level1.sim:
//                web_handover_blank_frames and web_handover_frozen_frames, counted in the
//                page by canvas read-back around every hand-over between clips;
//                web_frame_script_ms, the 90th percentile of the page's own work per frame
//                (the engine's step and the draw calls, performance.now() around it) over
//                the frames after the boot scene's first second, the main thread's time
//                in the clips' picture callbacks included (web/video_pictures.js);
//                web_video_picture_worker_ms, the median time the worker takes to make one
//                clip picture ready (off the main thread, a reference figure)
'use strict';

const fs = require('fs');
const path = require('path');
const { serve, launchBrowser, openGame, waitForEnd } = require('../../tests/web/harness');

const mode = process.argv[2];
const runs = Number(process.env.RUNS || 7);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function firstFrame(server, browser) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const { context, tab } = await openGame(browser, server.url);
    await tab.waitForFunction(() => GlimmerfenPage.firstFrameAt() !== null, null,
      { timeout: 30000, polling: 20 });
    times.push(await tab.evaluate(() => GlimmerfenPage.firstFrameAt()));
    await context.close();
  }
  console.log(`figure web_first_frame_ms ${median(times).toFixed(1)}`);
}

async function level1(server, browser) {
  const script = fs.readFileSync(path.join(__dirname, '../../tests/web/scripts/level1.sim'),
    'utf8');
  const { tab } = await openGame(browser, server.url, { script, query: '?probe=1' });
  const result = await waitForEnd(tab, 300);
  if (result.status !== 0) throw new Error(`level 1 did not play through: ${result.message}`);
  const counts = await tab.evaluate(() => GlimmerfenPage.handoverCounts());
  // The boot scene's first second loads and decodes what the game shows first.
  const spent = (await tab.evaluate(() => GlimmerfenPage.scriptMs())).slice(60);
  console.log(`figure web_handover_blank_frames ${counts.blank}`);
  console.log(`figure web_handover_frozen_frames ${counts.frozen}`);
  console.log(`figure web_handovers ${counts.handovers}`);
  console.log(`figure web_frame_script_ms ${percentile(spent, 90).toFixed(3)}`);
  const worker = await tab.evaluate(() => GlimmerfenVideoPictures.workerMs());
  if (worker.length) console.log(`figure web_video_picture_worker_ms ${median(worker).toFixed(3)}`);
}

(async () => {
  const server = await serve();
  const browser = await launchBrowser();
  try {
    if (mode === 'first-frame') await firstFrame(server, browser);
    else if (mode === 'level1') await level1(server, browser);
    else throw new Error(`unknown figure set '${mode}' (first-frame, level1)`);
  } catch (error) {
    console.error(`page_bench: ${error.message}`);
    process.exitCode = 1;
  } finally {
    await browser.close();
    await server.stop();
  }
})();
