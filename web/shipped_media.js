// The page's own media (the shipped media folder, media/, listed in media/timing.txt): the
// interface sounds, the pictures, level 1's clips and the intro. Each is fetched once after
// boot, one at a time, and held in the page as a Blob, so that a network lost after boot
// costs nothing of them: the page's loaders open the held copy (`source`) and go to the
// network only for what is not held (yet). The sounds and pictures come first (they are
// small), then level 1's clips by part, the intro last (its element is already loading it
// when it plays). Clips beyond a budget are not held (said once) and play from the network.
//
// A fetch that fails for want of a network stops the holding until the network is back
// (web/network.js); a file the server does not have is said once and left out.
'use strict';

const GlimmerfenShippedMedia = (() => {
  const clipBudgetBytes = 96 * 1024 * 1024;
  const held = new Map();  // media URL -> object URL of its held copy
  const missing = new Set();
  let waiting = [];  // media URLs still to fetch, in order
  let clipBytes = 0;
  let running = false;
  let begun = false;
  let overBudgetSaid = false;
  let allHeld;
  const whenAllHeld = new Promise((resolve) => { allHeld = resolve; });

  async function fetchOne(url) {
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      GlimmerfenNetwork.fetchFailed();
      return false;  // no network: tried again when it is back
    }
    // A copy the page's service worker kept (web/offline_worker.js) says nothing of the
    // network.
    if (!response.headers.has('Glimmerfen-Kept')) GlimmerfenNetwork.fetchSucceeded();
    if (!response.ok) {
      console.warn(`glimmerfen: the shipped ${url} cannot be had (HTTP ${response.status})`);
      missing.add(url);
      return true;
    }
    let blob;
    try {
      blob = await response.blob();
    } catch (error) {
      GlimmerfenNetwork.fetchFailed();
      return false;  // cut off on the way
    }
    const clip = url.endsWith('.mp4') || url.endsWith('.webm');
    if (clip && clipBytes + blob.size > clipBudgetBytes) {
      if (!overBudgetSaid) {
        console.warn(`glimmerfen: the shipped clips pass ${clipBudgetBytes >> 20} MB; ` +
            `from ${url} on they play from the network only`);
      }
      overBudgetSaid = true;
      return true;
    }
    if (clip) clipBytes += blob.size;
    held.set(url, URL.createObjectURL(blob));
    return true;
  }

  async function holdWaiting() {
    if (running) return;
    running = true;
    try {
      while (waiting.length > 0 && GlimmerfenNetwork.state() !== 0) {
        if (!(await fetchOne(waiting[0]))) break;
        waiting.shift();
      }
      if (waiting.length === 0) allHeld();
    } finally {
      running = false;
    }
  }

  GlimmerfenNetwork.onChange((state) => {
    if (state !== 0) holdWaiting();
  });

  return {
    // Starts holding what `timing` (media/timing.txt's text) lists; settles once every one
    // is held or left out.
    hold(timing) {
      begun = true;
      waiting = GlimmerfenMediaList.listed(timing)
        .filter((url) => !held.has(url) && !missing.has(url));
      holdWaiting();
      return whenAllHeld;
    },
    // The URL to open for `url`: its held copy, else `url` itself.
    source: (url) => held.get(url) ?? url,
    // For the tests: how many are held, still to fetch, left out; done once all are held.
    state: () => ({
      held: held.size, waiting: waiting.length, missing: missing.size,
      done: begun && waiting.length === 0,
    }),
  };
})();
