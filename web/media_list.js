// The shipped media as media/timing.txt lists them (`video PATH FPS FRAMES`, `audio PATH
// SECONDS`, `picture PATH`), in the order the page holds them: the sounds and pictures
// first (they are small), then level 1's clips, the other clips (the intro) last. Read by
// the page (web/shipped_media.js) and by its service worker (web/offline_worker.js), which
// keeps the same files.
'use strict';

const GlimmerfenMediaList = {
  listed(timing) {
    const small = [];
    const clips = [];
    const last = [];
    for (const line of timing.split('\n')) {
      const [kind, file] = line.trim().split(/\s+/);
      if (!file || kind.startsWith('#')) continue;
      const url = `media/${file}`;
      if (kind === 'audio' || kind === 'picture') small.push(url);
      else if (kind === 'video' && file.startsWith('videos/')) clips.push(url);
      else if (kind === 'video') last.push(url);
    }
    return [...small, ...clips, ...last];
  },
};
