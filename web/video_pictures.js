// The clips' pictures for the canvas. Drawing a <video> onto a canvas turns its current
// picture from YUV into colours each time it is drawn, some 2 ms for a 540 x 960 clip in a
// browser without a GPU, every frame of the page. Instead each picture is taken once, when
// the element presents it (requestVideoFrameCallback), as a VideoFrame, turned into an
// ImageBitmap by a worker (web/video_worker.js) on another core, and drawn from that; a
// frame of the page then only copies a ready bitmap. A picture counts as shown (`ready`)
// once its bitmap is there, so the game never shows a slot whose picture is not drawable.
//
// Where the browser has no VideoFrame or workers, or the worker fails, the page draws the
// element itself and a picture counts as shown when the element presents it.
//
// The main thread's time in these callbacks is counted (`takeSpentMs`) and added to the
// page's own work of its next frame, so moving the work here hides none of it.
'use strict';

const GlimmerfenVideoPictures = (() => {
  let working = typeof Worker === 'function' && typeof VideoFrame === 'function' &&
    typeof createImageBitmap === 'function';
  let worker = null;
  const followed = new Map();
  let nextKey = 1;
  let spentMs = 0;
  const workerMs = [];

  function timed(work) {
    const begun = performance.now();
    try {
      work();
    } finally {
      spentMs += performance.now() - begun;
    }
  }

  // The worker cannot make pictures: every element is drawn as it is from now on.
  function giveUp(why) {
    if (!working) return;
    working = false;
    console.warn(`glimmerfen: clips are drawn from their elements (${why})`);
    if (worker) worker.terminate();
    for (const entry of followed.values()) {
      if (entry.pending) entry.pending.frame.close();
      if (entry.bitmap) entry.bitmap.close();
      const job = entry.sent;
      Object.assign(entry, { bitmap: null, pending: null, sent: null });
      if (job && job.generation === entry.generation) entry.ready(job.meta, job.counts);
    }
  }

  function received({ data }) {
    const entry = followed.get(data.key);
    if (data.error) {
      giveUp(data.error);
      return;
    }
    if (!entry || !entry.sent) {
      data.bitmap.close();  // its element was closed meanwhile
      return;
    }
    if (workerMs.length < 100000) workerMs.push(data.spent);
    const job = entry.sent;
    entry.sent = null;
    if (job.generation !== entry.generation) {
      data.bitmap.close();  // taken before a rewind
    } else {
      if (entry.bitmap) entry.bitmap.close();
      entry.bitmap = data.bitmap;
      entry.ready(job.meta, job.counts);
    }
    if (entry.pending) {
      const next = entry.pending;
      entry.pending = null;
      send(entry, next);
    }
  }

  function startWorker() {
    if (worker || !working) return;
    try {
      worker = new Worker('video_worker.js');
    } catch (error) {
      giveUp(error.message);
      return;
    }
    worker.onmessage = (event) => timed(() => received(event));
    worker.onerror = (event) => {
      event.preventDefault();
      timed(() => giveUp(event.message || 'the worker did not start'));
    };
  }

  function send(entry, job) {
    entry.sent = job;
    worker.postMessage({ key: entry.key, frame: job.frame }, [job.frame]);
  }

  // The element's picture on show now; `counts` says whether it is one presented since
  // the play (the page's record keeps that count).
  function take(entry, meta, counts) {
    if (!working) {
      entry.ready(meta, counts);
      return;
    }
    let frame;
    try {
      frame = new VideoFrame(entry.video);
    } catch (error) {
      // No picture to take (not loaded yet, or the element was emptied): the element
      // itself is drawn until the next one.
      if (entry.bitmap) entry.bitmap.close();
      entry.bitmap = null;
      entry.ready(meta, counts);
      return;
    }
    const job = { frame, meta, counts, generation: entry.generation };
    // One picture at a time in the worker for each element; of those waiting, only the
    // newest is worth making.
    if (entry.sent) {
      if (entry.pending) entry.pending.frame.close();
      entry.pending = job;
    } else {
      send(entry, job);
    }
  }

  // Follows `video`: `counts(meta)` is asked when the element presents a picture (true when
  // it is one the page counts), `ready(meta, counted)` is told when that picture can be
  // drawn. Returns the element's pictures: `bitmap()` (null: draw the element), `reset()`
  // when the element goes back to its start, `close()`.
  function follow(video, { counts, ready }) {
    startWorker();
    const entry = {
      key: nextKey++, video, ready, bitmap: null, sent: null, pending: null, generation: 0,
      closed: false,
    };
    followed.set(entry.key, entry);
    const presented = (now, meta) => {
      if (entry.closed) return;
      timed(() => take(entry, meta, counts(meta)));
      video.requestVideoFrameCallback(presented);
    };
    video.requestVideoFrameCallback(presented);
    // A paused element's picture (its first once loaded, again after a rewind) is the one
    // drawn before it plays.
    const still = () => {
      if (entry.closed || !working || !video.paused) return;
      timed(() => take(entry, { mediaTime: video.currentTime }, false));
    };
    video.addEventListener('loadeddata', still);
    video.addEventListener('seeked', still);
    return {
      bitmap: () => entry.bitmap,
      reset() {
        entry.generation += 1;
        if (entry.pending) entry.pending.frame.close();
        if (entry.bitmap) entry.bitmap.close();
        entry.pending = null;
        entry.bitmap = null;
      },
      close() {
        entry.closed = true;
        followed.delete(entry.key);
        if (entry.pending) entry.pending.frame.close();
        if (entry.bitmap) entry.bitmap.close();
        entry.pending = null;
        entry.bitmap = null;
      },
    };
  }

  return {
    follow,
    // Loads the worker before the first clip needs it.
    start: startWorker,
    // Main-thread milliseconds spent in these callbacks since the last call.
    takeSpentMs() {
      const spent = spentMs;
      spentMs = 0;
      return spent;
    },
    // The worker's milliseconds for each picture it made (for the benchmarks).
    workerMs: () => workerMs.slice(),
  };
})();
