// The page's side of the web platform: the canvas, the <video> elements, Web Audio, input,
// visibility, full screen, Wake Lock, share and links. The game (game.wasm, started by
// `boot` below) calls these through src/backends/web/browser_library.js; each call returns
// at once, and what the browser does asynchronously is kept here until the game reads it
// in its next frame.
//
// URL parameters: ?script=PATH runs a script of the simulator's language (docs/scripting.md)
// from this site instead of a game played by hand, its trace kept in
// `GlimmerfenPage.traceText()` (a test may instead set `window.GLIMMERFEN_SCRIPT` to the
// script's text before the page loads, and `window.GLIMMERFEN_SHOTS` to the moments at
// which to keep the canvas' picture, `GlimmerfenPage.shots()`);
// ?probe=1 reads the canvas back after every frame to count blank and frozen frames at the
// clips' hand-overs (tests/web/, bench/).
'use strict';

const GlimmerfenPage = (() => {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const ctx = canvas.getContext('2d', { alpha: false });
  const videoHolder = document.getElementById('videos');

  let width = 1;
  let height = 1;
  // Device pixels along each edge that a notch or the system's bars cover: left, top,
  // right, bottom.
  let safeInsets = [0, 0, 0, 0];
  const input = [];
  let activePointer = null;

  // --- The screen: the canvas at the device pixel ratio -------------------------------
  // The safe area is a box placed by the browser's env(safe-area-inset-*) (page.css),
  // measured again when it or the canvas changes size (a resize, new insets) and at a turn.
  const safeBox = document.getElementById('safe-area');
  function measure() {
    const ratio = window.devicePixelRatio || 1;
    const rect = canvas.getBoundingClientRect();
    width = Math.max(1, Math.round(rect.width * ratio));
    height = Math.max(1, Math.round(rect.height * ratio));
    if (!safeBox) return;
    const safe = safeBox.getBoundingClientRect();
    safeInsets = [safe.left - rect.left, safe.top - rect.top, rect.right - safe.right,
      rect.bottom - safe.bottom].map((inset) => Math.max(0, Math.round(inset * ratio)));
  }
  const resized = new ResizeObserver(measure);
  resized.observe(canvas);
  if (safeBox) resized.observe(safeBox);
  window.addEventListener('resize', measure);
  window.addEventListener('orientationchange', measure);
  // A half turn (landscape to the other landscape) swaps the insets and changes no size.
  if (screen.orientation) screen.orientation.addEventListener('change', measure);
  measure();

  // Canvas pixels from the lower-left corner, the engine's screen coordinates.
  function pointerAt(event) {
    const rect = canvas.getBoundingClientRect();
    const x = ((event.clientX - rect.left) / rect.width) * width;
    const y = height - ((event.clientY - rect.top) / rect.height) * height;
    return [x, y];
  }
  // One pointer at a time: the game has no multi-touch. Four numbers an event: kind, x, y,
  // wheel clicks (browser_library.js).
  const pushPointer = (kind, event, clicks = 0) => input.push(kind, ...pointerAt(event), clicks);
  canvas.addEventListener('pointerdown', (event) => {
    if (activePointer !== null) return;
    activePointer = event.pointerId;
    canvas.setPointerCapture(event.pointerId);
    pushPointer(0, event);
    event.preventDefault();
  });
  canvas.addEventListener('pointermove', (event) => {
    // A mouse hovering moves too; other fingers do not.
    if (activePointer !== null && event.pointerId !== activePointer) return;
    if (activePointer === null && event.pointerType !== 'mouse') return;
    pushPointer(4, event);
  });
  // Lifted (1) or taken away by the browser (5): the pointer is free again.
  const pointerEnds = (kind) => (event) => {
    if (event.pointerId !== activePointer) return;
    activePointer = null;
    pushPointer(kind, event);
  };
  canvas.addEventListener('pointerup', pointerEnds(1));
  canvas.addEventListener('pointercancel', pointerEnds(5));
  canvas.addEventListener('wheel', (event) => {
    // A wheel click is about 100 pixels of scrolling (or 3 lines).
    const clicks = event.deltaMode === 1 ? event.deltaY / 3 : event.deltaY / 100;
    pushPointer(6, event, -clicks);
    event.preventDefault();
  }, { passive: false });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  // --- Full screen on request -----------------------------------------------------------
  const fullscreenButton = document.getElementById('fullscreen');
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
    }
  }
  if (fullscreenButton) {
    if (!document.documentElement.requestFullscreen) fullscreenButton.hidden = true;
    fullscreenButton.addEventListener('click', toggleFullscreen);
    document.addEventListener('fullscreenchange', () => {
      fullscreenButton.hidden = !!document.fullscreenElement;
    });
  }
  window.addEventListener('keydown', (event) => {
    if (event.key === 'F11' || event.key === 'f') {
      event.preventDefault();
      toggleFullscreen();
    }
  });

  // --- Visibility: a hidden page pauses its clips, its sound and the game's time -------------
  // The game is not stepped while the page is away (a browser sends no animation frames
  // then anyway), and the time it was away is taken off the clock the game reads, so that
  // its timers and its clips, paused meanwhile, go on together where they were. Away is
  // hidden, or put in the back-forward cache (from `pagehide` to a `pageshow` that restores
  // it: the page is frozen there, and may be hidden before or after it is told).
  const videos = new Map();
  let nextVideo = 1;
  let audio = null;
  let away = false;
  let awaySince = 0;
  let awayMs = 0;
  let inCache = false;
  const pageHidden = () => document.visibilityState === 'hidden';
  function followPage() {
    const nowAway = inCache || pageHidden();
    if (nowAway === away) return;
    away = nowAway;
    input.push(away ? 2 : 3, 0, 0, 0);
    if (away) awaySince = performance.now();
    else awayMs += performance.now() - awaySince;
    for (const record of videos.values()) {
      if (!record.playing) continue;
      if (away) record.video.pause();
      // A clip that had played to its end stays there: play() would start it again.
      else if (!record.video.ended) record.video.play().catch(() => {});
    }
    if (audio) (away ? audio.suspend() : audio.resume()).catch(() => {});
    if (away) releaseWakeLock();
    else requestWakeLock();
  }
  document.addEventListener('visibilitychange', followPage);
  window.addEventListener('pagehide', () => {
    inCache = true;
    followPage();
  });
  window.addEventListener('pageshow', (event) => {
    if (!event.persisted) return;  // the first load's
    inCache = false;
    followPage();
  });

  // --- Video: one element a stream -----------------------------------------------------------
  function videoOpen(url) {
    const video = document.createElement('video');
    video.preload = 'auto';
    video.playsInline = true;
    video.setAttribute('playsinline', '');
    video.disablePictureInPicture = true;
    const record = {
      id: nextVideo++, url, video, playing: false, presented: 0, mediaTime: 0, wraps: 0,
      ended: false, failed: false,
    };
    video.addEventListener('ended', () => { record.ended = true; });
    video.addEventListener('error', () => {
      if (!record.failed) console.warn(`glimmerfen: the clip ${url} cannot be played`);
      record.failed = true;
    });
    // A picture presented while playing counts once it can be drawn (web/video_pictures.js).
    record.pictures = GlimmerfenVideoPictures.follow(video, {
      counts: () => record.playing,
      ready: (meta, counted) => {
        if (!counted || record.closed) return;
        if (meta.mediaTime + 0.05 < record.mediaTime) record.wraps += 1;
        record.presented += 1;
        record.mediaTime = meta.mediaTime;
      },
    });
    record.sound = routeClipSound(video);
    // The clip's own address stays on the element: its source may be a held copy.
    video.dataset.media = url;
    video.src = GlimmerfenShippedMedia.source(url);
    videoHolder.appendChild(video);
    video.load();
    videos.set(record.id, record);
    return record.id;
  }
  // A clip's sound goes through the page's running AudioContext rather than the element's
  // own output, which starts some 100 ms after play() and holds the clip's clock (and so its
  // second picture) until then; through the context the clip moves at once. Its gain is the
  // clip's volume, which also holds where an element's own volume is fixed (iOS). The page's
  // media are its own or blob: URLs, so the context hears them. Opened while the context is
  // not running (it would hold the clip until it ran), a clip keeps its element's output.
  function routeClipSound(video) {
    if (!audio || audio.state !== 'running' || !audio.createMediaElementSource) return null;
    try {
      const source = audio.createMediaElementSource(video);
      const gain = audio.createGain();
      source.connect(gain).connect(audio.destination);
      return { source, gain };
    } catch (error) {
      console.warn(`glimmerfen: a clip's sound stays with its element (${error.message})`);
      return null;
    }
  }
  // The game's calls on a stream: an id the page no longer knows (closed) does nothing.
  const onVideo = (change) => (id, ...args) => {
    const record = videos.get(id);
    if (record) change(record, ...args);
  };
  const videoClose = onVideo((record) => {
    record.closed = true;
    record.pictures.close();
    record.video.pause();
    record.video.removeAttribute('src');
    record.video.load();
    record.video.remove();
    if (record.sound) {
      record.sound.source.disconnect();
      record.sound.gain.disconnect();
    }
    videos.delete(record.id);
  });
  const videoPlay = onVideo((record) => {
    if (record.playing) return;
    record.playing = true;
    if (!away) record.video.play().catch(() => {});
  });
  const videoPause = onVideo((record) => {
    record.playing = false;
    record.video.pause();
  });
  const videoRewind = onVideo((record) => {
    videoPause(record.id);
    if (record.video.currentTime !== 0) record.video.currentTime = 0;
    record.pictures.reset();
    Object.assign(record, { presented: 0, mediaTime: 0, wraps: 0, ended: false });
  });
  const videoSetLoop = onVideo((record, looping) => { record.video.loop = looping; });
  const videoSetAudio = onVideo((record, muted, volume) => {
    const level = muted ? 0 : Math.min(1, Math.max(0, volume));
    if (record.sound) {
      record.sound.gain.gain.value = level;
      return;
    }
    record.video.muted = muted;
    record.video.volume = Math.min(1, Math.max(0, volume));
  });
  function videoState(id) {
    const record = videos.get(id);
    if (!record) return [0, 0, 0, 0, 0, 0, 1];
    const v = record.video;
    const duration = Number.isFinite(v.duration) ? v.duration : 0;
    return [v.readyState >= 2 ? 1 : 0, record.presented, record.mediaTime, duration, record.wraps,
      record.ended ? 1 : 0, record.failed ? 1 : 0];
  }

  // --- Drawing --------------------------------------------------------------------------------
  const colour = (r, g, b, a) =>
    `rgba(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)},${a})`;
  const clamp01 = (v) => Math.min(1, Math.max(0, v));
  const tintKey = (r, g, b) => `${r.toFixed(3)},${g.toFixed(3)},${b.toFixed(3)}`;
  // Turns what is drawn next by `rotation` degrees about (cx, cy).
  function rotateAbout(cx, cy, rotation) {
    if (Math.abs(rotation) <= 0.01) return;
    ctx.translate(cx, cy);
    ctx.rotate((rotation * Math.PI) / 180);
    ctx.translate(-cx, -cy);
  }

  function drawBegin(w, h) {
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, w, h);
    frameStart = true;
  }
  let frameStart = false;
  let firstFrameAt = null;
  function drawEnd() {
    if (firstFrameAt === null && frameStart) firstFrameAt = performance.now();
  }

  // The share `fill` of a shape around its centre: 0 from the left, 1 from the bottom,
  // 2 clockwise from the top.
  function clipFill(x, y, w, h, fill, method, rotation) {
    if (fill >= 1) return;
    ctx.beginPath();
    if (method === 0) {
      ctx.rect(x, y, w * fill, h);
    } else if (method === 1) {
      ctx.rect(x, y + h * (1 - fill), w, h * fill);
    } else {
      const cx = x + w / 2;
      const cy = y + h / 2;
      const reach = Math.hypot(w, h);
      const start = -Math.PI / 2 + (rotation * Math.PI) / 180;
      ctx.moveTo(cx, cy);
      ctx.arc(cx, cy, reach, start, start + 2 * Math.PI * fill);
      ctx.closePath();
    }
    ctx.clip();
  }

  function drawShape(x, y, w, h, radius, outline, fill, method, round, rotation, r, g, b, a) {
    if (w <= 0 || h <= 0 || fill <= 0 || a <= 0) return;
    ctx.save();
    const cx = x + w / 2;
    const cy = y + h / 2;
    // A radial fill turns its start instead of the shape.
    if (method !== 2) rotateAbout(cx, cy, rotation);
    clipFill(x, y, w, h, fill, method, rotation);
    const cap = Math.min(radius, Math.min(w, h) / 2);
    ctx.beginPath();
    if (round) {
      ctx.ellipse(cx, cy, Math.min(w, h) / 2 - outline / 2, Math.min(w, h) / 2 - outline / 2, 0,
        0, 2 * Math.PI);
    } else if (outline > 0) {
      ctx.roundRect(x + outline / 2, y + outline / 2, w - outline, h - outline,
        Math.max(0, cap - outline / 2));
    } else if (cap > 0) {
      ctx.roundRect(x, y, w, h, cap);
    } else {
      ctx.rect(x, y, w, h);
    }
    if (outline > 0) {
      ctx.lineWidth = outline;
      ctx.strokeStyle = colour(r, g, b, a);
      ctx.stroke();
    } else {
      ctx.fillStyle = colour(r, g, b, a);
      ctx.fill();
    }
    ctx.restore();
  }

  // Pictures by URL, loaded once; tinted copies kept per tint.
  const pictures = new Map();
  function picture(url) {
    let entry = pictures.get(url);
    if (entry) return entry;
    entry = { image: new Image(), state: 0, tinted: new Map() };
    entry.image.onload = () => { entry.state = 1; };
    entry.image.onerror = () => {
      entry.state = -1;
      console.warn(`glimmerfen: the picture ${url} cannot be loaded`);
    };
    entry.image.src = GlimmerfenShippedMedia.source(url);
    pictures.set(url, entry);
    return entry;
  }
  function tintedPicture(entry, r, g, b) {
    if (r >= 1 && g >= 1 && b >= 1) return entry.image;
    const key = tintKey(r, g, b);
    let tinted = entry.tinted.get(key);
    if (tinted) return tinted;
    const image = entry.image;
    tinted = document.createElement('canvas');
    tinted.width = image.naturalWidth;
    tinted.height = image.naturalHeight;
    const t = tinted.getContext('2d');
    t.drawImage(image, 0, 0);
    t.globalCompositeOperation = 'multiply';
    t.fillStyle = colour(r, g, b, 1);
    t.fillRect(0, 0, tinted.width, tinted.height);
    t.globalCompositeOperation = 'destination-in';
    t.drawImage(image, 0, 0);
    if (entry.tinted.size > 16) entry.tinted.clear();
    entry.tinted.set(key, tinted);
    return tinted;
  }
  function drawPicture(url, x, y, w, h, fill, method, rotation, r, g, b, a) {
    const entry = picture(url);
    if (entry.state !== 1) return entry.state;
    if (w <= 0 || h <= 0 || fill <= 0 || a <= 0) return 1;
    const source = tintedPicture(entry, r, g, b);
    ctx.save();
    ctx.globalAlpha = clamp01(a);
    rotateAbout(x + w / 2, y + h / 2, rotation);
    clipFill(x, y, w, h, fill, method, 0);
    ctx.drawImage(source, x, y, w, h);
    ctx.restore();
    return 1;
  }

  // Vector icons: their parts drawn as paths in a layer of their own, cuts erasing what the
  // parts before them drew, the layer then tinted and kept for that size and colour.
  const iconParts = new Map();
  const iconLayers = new Map();
  function parseIcon(data) {
    const parts = [];
    for (let i = 0; i < data.length;) {
      const [kind, cut, lineWidth, cx, cy, radius, from, to, count] = data.slice(i, i + 9);
      i += 9;
      const points = [];
      for (let p = 0; p < count; ++p, i += 2) points.push([data[i], data[i + 1]]);
      parts.push({ kind, cut: cut !== 0, lineWidth, cx, cy, radius, from, to, points });
    }
    return parts;
  }
  function iconLayer(id, side, r, g, b) {
    const key = `${id}/${side}/${tintKey(r, g, b)}`;
    let layer = iconLayers.get(key);
    if (layer) return layer;
    layer = document.createElement('canvas');
    layer.width = side;
    layer.height = side;
    const c = layer.getContext('2d');
    c.scale(side, side);
    c.lineCap = 'round';
    c.lineJoin = 'round';
    for (const part of iconParts.get(id)) {
      c.globalCompositeOperation = part.cut ? 'destination-out' : 'source-over';
      c.fillStyle = '#fff';
      c.strokeStyle = '#fff';
      c.beginPath();
      if (part.kind === 0 || part.kind === 1) {
        part.points.forEach(([x, y], i) => (i === 0 ? c.moveTo(x, y) : c.lineTo(x, y)));
      }
      if (part.kind === 0) {
        c.closePath();
        c.fill('evenodd');
      } else if (part.kind === 1) {
        c.lineWidth = part.lineWidth;
        c.stroke();
      } else if (part.kind === 2) {
        // Degrees clockwise from 12 o'clock.
        const toAngle = (deg) => ((deg - 90) * Math.PI) / 180;
        c.arc(part.cx, part.cy, part.radius, toAngle(part.from), toAngle(part.to));
        c.lineWidth = part.lineWidth;
        c.stroke();
      } else {
        c.arc(part.cx, part.cy, part.radius, 0, 2 * Math.PI);
        c.fill();
      }
    }
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.globalCompositeOperation = 'source-in';
    c.fillStyle = colour(r, g, b, 1);
    c.fillRect(0, 0, side, side);
    if (iconLayers.size > 64) iconLayers.clear();
    iconLayers.set(key, layer);
    return layer;
  }
  function drawIcon(id, parts, x, y, w, h, rotation, r, g, b, a) {
    if (!iconParts.has(id)) iconParts.set(id, parseIcon(parts()));
    const side = Math.round(Math.min(w, h));
    if (side < 1) return;
    const layer = iconLayer(id, side, r, g, b);
    ctx.save();
    ctx.globalAlpha = clamp01(a);
    const cx = x + w / 2;
    const cy = y + h / 2;
    rotateAbout(cx, cy, rotation);
    ctx.drawImage(layer, Math.round(cx - side / 2), Math.round(cy - side / 2));
    ctx.restore();
  }

  // The clip's picture: its bitmap when one is ready, else the element itself.
  function drawVideo(id, x, y, w, h, alpha) {
    const record = videos.get(id);
    if (!record) return false;
    const bitmap = record.pictures.bitmap();
    if (!bitmap && record.video.readyState < 2) return false;
    const source = bitmap || record.video;
    const [sw, sh] = bitmap ? [bitmap.width, bitmap.height]
      : [record.video.videoWidth, record.video.videoHeight];
    const scale = Math.min(w / sw, h / sh);
    const pw = sw * scale;
    const ph = sh * scale;
    ctx.save();
    ctx.globalAlpha = clamp01(alpha);
    ctx.fillStyle = '#000';
    if (pw < w - 0.5) {
      ctx.fillRect(x, y, (w - pw) / 2, h);
      ctx.fillRect(x + (w + pw) / 2, y, (w - pw) / 2, h);
    } else if (ph < h - 0.5) {
      ctx.fillRect(x, y, w, (h - ph) / 2);
      ctx.fillRect(x, y + (h + ph) / 2, w, (h - ph) / 2);
    }
    ctx.drawImage(source, x + (w - pw) / 2, y + (h - ph) / 2, pw, ph);
    ctx.restore();
    probe.element = id;
    return true;
  }

  // DejaVu Sans, shipped with the page (fonts/); its line height and ascent as a share of
  // the size, as the window build's SDL_ttf lays it out.
  const kLineHeight = 1.164;
  const kAscent = 0.928;
  const fontOf = (size, bold) => `${bold ? 'bold ' : ''}${size}px "Glimmerfen Sans"`;

  // A word wider than the rectangle would be cut in two: the size shrinks until the widest
  // word fits, as a phone's best-fit text does.
  function fittingSize(text, size, bold, wrap) {
    const words = text.split(/[ \n]/).filter((word) => word.length > 0);
    for (let attempt = 0; attempt < 4 && size > 1; ++attempt) {
      ctx.font = fontOf(size, bold);
      let widest = 0;
      for (const word of words) widest = Math.max(widest, ctx.measureText(word).width);
      if (widest <= wrap) return size;
      size = Math.max(1, Math.min(size - 1, Math.floor((size * wrap) / widest)));
    }
    return size;
  }
  function wrapLines(text, wrap) {
    const lines = [];
    for (const paragraph of text.split('\n')) {
      let line = '';
      for (const word of paragraph.split(' ')) {
        const candidate = line === '' ? word : `${line} ${word}`;
        if (line !== '' && ctx.measureText(candidate).width > wrap) {
          lines.push(line);
          line = word;
        } else {
          line = candidate;
        }
      }
      lines.push(line);
    }
    return lines;
  }
  function drawText(text, x, y, w, h, size, bold, align, r, g, b, a) {
    if (text === '' || a <= 0 || size < 1) return;
    const wrap = Math.max(1, Math.floor(w));
    const fitted = fittingSize(text, size, bold, wrap);
    ctx.save();
    ctx.font = fontOf(fitted, bold);
    const lines = wrapLines(text, wrap);
    const lineHeight = Math.ceil(fitted * kLineHeight);
    const top = Math.round(y + (h - lineHeight * lines.length) / 2);
    ctx.fillStyle = colour(r, g, b, clamp01(a));
    ctx.textBaseline = 'alphabetic';
    ctx.textAlign = align === 0 ? 'left' : align === 2 ? 'right' : 'center';
    const at = align === 0 ? x : align === 2 ? x + w : x + w / 2;
    lines.forEach((line, i) => {
      ctx.fillText(line, Math.round(at), top + i * lineHeight + Math.round(fitted * kAscent));
    });
    ctx.restore();
  }
  function clipPush(x, y, w, h) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.clip();
  }
  function clipPop() {
    ctx.restore();
  }

  // --- Sound: Web Audio ---------------------------------------------------------------------
  const sounds = new Map();
  const voices = new Map();
  let nextVoice = 1;
  function soundLoad(url) {
    if (!audio || sounds.has(url)) return;
    const entry = { buffer: null, failed: false };
    sounds.set(url, entry);
    fetch(GlimmerfenShippedMedia.source(url))
      .then((response) => {
        if (!response.ok) throw new Error(`HTTP ${response.status}`);
        return response.arrayBuffer();
      })
      .then((bytes) => audio.decodeAudioData(bytes))
      .then((buffer) => { entry.buffer = buffer; })
      .catch((error) => {
        entry.failed = true;
        console.warn(`glimmerfen: the sound ${url} cannot be played (${error.message})`);
      });
  }
  function soundPlay(url, looping, gain) {
    soundLoad(url);
    const entry = sounds.get(url);
    if (!entry || !entry.buffer) return 0;
    const source = audio.createBufferSource();
    source.buffer = entry.buffer;
    source.loop = looping;
    const volume = audio.createGain();
    volume.gain.value = gain;
    source.connect(volume).connect(audio.destination);
    source.start();
    const id = nextVoice++;
    voices.set(id, { source, volume });
    source.onended = () => voices.delete(id);
    return id;
  }
  function soundGain(id, gain) {
    const voice = voices.get(id);
    if (voice && voice.volume.gain.value !== gain) voice.volume.gain.value = gain;
  }
  function soundStop(id) {
    const voice = voices.get(id);
    if (!voice) return;
    voices.delete(id);
    try {
      voice.source.stop();
    } catch (error) {
      // already stopped
    }
  }

  // --- Without a network: what could not be loaded is loaded again when it is back -------
  // The shipped media are held from boot (web/shipped_media.js); a clip, picture or sound
  // asked for before that, or not held, fails while there is no network (the game takes
  // the player back to the level map when a part's clip cannot be played). A failed element
  // or picture would stay failed for as long as it is kept, so each is loaded again once the
  // network is back, and the next try plays.
  GlimmerfenNetwork.onChange((state) => {
    if (state === 0) return;
    for (const record of videos.values()) {
      if (!record.failed) continue;
      record.failed = false;
      record.video.src = GlimmerfenShippedMedia.source(record.url);  // loads it afresh
      if (record.playing && !away) record.video.play().catch(() => {});
    }
    for (const [url, entry] of pictures) {
      if (entry.state === -1) pictures.delete(url);
    }
    for (const [url, entry] of sounds) {
      if (entry.failed) sounds.delete(url);
    }
  });

  // --- Around the game ----------------------------------------------------------------------
  // "Never sleep" holds a screen Wake Lock while the page is shown. A browser may refuse one
  // (no gesture yet, the page not in front) or drop it (the page hidden, a battery saver):
  // it is asked for again once, at the next tap or when the page is shown again, and each
  // refusal is said once.
  let wakeWanted = false;
  let wakeLock = null;
  let wakePending = false;
  let wakeAskAgain = false;
  function requestWakeLock() {
    if (!wakeWanted || wakeLock || wakePending || !navigator.wakeLock || away) return;
    wakePending = true;
    wakeAskAgain = false;
    navigator.wakeLock.request('screen').then((lock) => {
      wakePending = false;
      wakeLock = lock;
      lock.addEventListener('release', () => {
        if (wakeLock !== lock) return;  // let go by the page itself
        wakeLock = null;
        wakeAskAgain = true;
      });
      // Hidden, or no longer wanted, while the browser was granting it.
      if (!wakeWanted || away) releaseWakeLock();
    }, (error) => {
      wakePending = false;
      wakeAskAgain = true;
      console.warn(`glimmerfen: the screen may dim: no wake lock (${error.name}); asked again at the next tap`);
    });
  }
  // A tap is the gesture a browser may have waited for.
  window.addEventListener('pointerup', () => {
    if (wakeAskAgain) requestWakeLock();
  }, true);
  // A hidden page loses its lock (the browser lets go of it); it is asked for again when
  // the page is shown.
  function releaseWakeLock() {
    const lock = wakeLock;
    wakeLock = null;
    if (lock) lock.release().catch(() => {});
  }
  function keepAwake(on) {
    wakeWanted = on;
    if (on) requestWakeLock();
    else releaseWakeLock();
  }
  let shareResult = 0;
  function copyToClipboard(text) {
    if (!navigator.clipboard) {
      shareResult = 2;
      return;
    }
    navigator.clipboard.writeText(text).then(() => { shareResult = 1; }, () => { shareResult = 2; });
  }
  function share(text) {
    if (navigator.share && (!navigator.canShare || navigator.canShare({ text }))) {
      navigator.share({ text }).catch((error) => {
        // The player closed the sheet: nothing to say. Any other refusal: the clipboard.
        if (error.name !== 'AbortError') copyToClipboard(text);
      });
    } else {
      copyToClipboard(text);
    }
  }
  function takeShareResult() {
    const result = shareResult;
    shareResult = 0;
    return result;
  }
  function openLink(url) {
    window.open(url, '_blank', 'noopener,noreferrer');
  }
  function vibrate(ms) {
    if (navigator.vibrate) navigator.vibrate(ms);
  }

  // --- Scripted runs: the trace and the outcome --------------------------------------------
  const traceChunks = [];
  let result = null;
  function scriptEnded(status, message) {
    result = { status, message };
    console.log(`glimmerfen: script ${status === 0 ? 'held' : 'did not hold'}${message ? `: ${message}` : ''}`);
  }

  // --- The frame probe: blank and frozen frames at the hand-overs, read from the canvas ----
  // Each frame, a small copy of the canvas is read back. A hand-over is a frame whose clip
  // (the topmost <video> drawn) is another than the frame before's; around each one, from
  // 0.3 s before to 0.7 s after, a frame is blank when nearly all of it is black or the
  // still frame that stands for a missing picture, and frozen when the canvas has shown the
  // same picture for longer than a clip's frame lasts (clips here run at 24 to 30 frames a
  // second; the page draws at the display's rate, so a picture is held over 2 or 3 frames).
  const probe = {
    on: params.get('probe') === '1',
    frames: [],
    element: 0,
  };
  const sample = document.createElement('canvas');
  sample.width = 36;
  sample.height = 64;
  const sampleCtx = sample.getContext('2d', { willReadFrequently: true });
  function probeFrame(at) {
    const element = probe.element;
    probe.element = 0;
    if (!probe.on) return;
    sampleCtx.drawImage(canvas, 0, 0, sample.width, sample.height);
    const pixels = sampleCtx.getImageData(0, 0, sample.width, sample.height).data;
    let hash = 2166136261;
    let empty = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
      // Black, or the renderer's still frame (26, 31, 43) that stands for a missing picture.
      const black = r < 10 && g < 10 && b < 10;
      const still = Math.abs(r - 26) < 6 && Math.abs(g - 31) < 6 && Math.abs(b - 43) < 6;
      if (black || still) empty += 1;
      hash = Math.imul(hash ^ r ^ (g << 8) ^ (b << 16), 16777619);
    }
    const flat = empty > 0.9 * (pixels.length / 4);
    const url = element ? videos.get(element)?.url ?? '' : '';
    probe.frames.push({ at, hash: hash >>> 0, flat, element, url });
  }
  // The clips' frame rates from the media timing (video PATH FPS FRAMES), by URL.
  const clipRates = new Map();
  function readRates(timing) {
    for (const line of timing.split('\n')) {
      const [kind, file, fps] = line.trim().split(/\s+/);
      if (kind === 'video' && Number(fps) > 0) clipRates.set(`media/${file}`, Number(fps));
    }
  }
  // A picture is frozen once held for more than one and a half of its clip's frames (and
  // never less than 110 ms, a frame and a half at 24 frames a second with a late draw).
  const frozenAfter = (url) => Math.max(110, 1500 / (clipRates.get(url) || 30));
  function handoverCounts(before = 300, after = 700) {
    const frames = probe.frames;
    const counted = new Set();
    const where = [];
    let handovers = 0;
    for (let i = 1; i < frames.length; ++i) {
      const from = frames[i - 1];
      const to = frames[i];
      if (!from.element || !to.element || from.element === to.element) continue;
      handovers += 1;
      let runStart = null;
      for (let j = 0; j < frames.length; ++j) {
        const f = frames[j];
        if (f.at < to.at - before || f.at > to.at + after || !f.element) {
          runStart = null;
          continue;
        }
        if (runStart === null || f.hash !== frames[j - 1].hash) runStart = f;
        const blank = f.flat;
        const frozen = f.at - runStart.at > frozenAfter(f.url);
        if ((blank || frozen) && !counted.has(f)) {
          counted.add(f);
          where.push({ from: from.url, to: to.url, at: Math.round(f.at - to.at), blank, frozen,
            held: Math.round(f.at - runStart.at) });
        }
      }
    }
    const blank = where.filter((w) => w.blank).length;
    const frozen = where.filter((w) => w.frozen).length;
    return { handovers, blank, frozen, frames: frames.length, where };
  }

  // Pictures of the canvas in a scripted run (window.GLIMMERFEN_SHOTS): each `{ name, after,
  // delay }` is taken `delay` simulated seconds after the first trace line that contains
  // `after` (or after the run's start when `after` is empty).
  const shotSpecs = Array.isArray(window.GLIMMERFEN_SHOTS)
    ? window.GLIMMERFEN_SHOTS.map((spec) => ({ ...spec, due: spec.after ? null : spec.delay }))
    : [];
  const shots = [];
  function findShotTimes(text) {
    for (const spec of shotSpecs) {
      if (spec.due !== null) continue;
      const line = text.split('\n').find((l) => l.includes(spec.after));
      if (line) spec.due = Number(line.split(' ')[0]) + spec.delay;
    }
  }
  function takeShots(now) {
    for (const spec of shotSpecs) {
      if (spec.taken || spec.due === null || now + 1e-9 < spec.due) continue;
      spec.taken = true;
      shots.push({ name: spec.name, at: spec.due, now, png: canvas.toDataURL('image/png') });
    }
  }

  // --- Boot ----------------------------------------------------------------------------------
  const scriptMs = [];
  let started = null;  // the game's module once it runs
  async function fetchText(path, what) {
    const url = new URL(path, location.href);
    if (url.origin !== location.origin) throw new Error(`${what} must come from this site`);
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${what} ${path}: HTTP ${response.status}`);
    return response.text();
  }
  function say(text) {
    const status = document.getElementById('status');
    status.textContent = text;
    status.hidden = !text;
  }
  // Where the browser holds sound back until a gesture, one tap before the intro: the game
  // has not started yet, so nothing of its timing is lost.
  function soundAllowed() {
    if (!audio || audio.state === 'running') return Promise.resolve();
    return new Promise((resolve) => {
      const gate = document.getElementById('tap');
      gate.hidden = false;
      gate.addEventListener('click', () => {
        gate.hidden = true;
        audio.resume().finally(resolve);
      }, { once: true });
    });
  }
  async function boot() {
    try {
      const AudioContextType = window.AudioContext || window.webkitAudioContext;
      audio = AudioContextType ? new AudioContextType() : null;
      // A context the browser stops while the page shows (an interruption) is started again,
      // at once or at the next tap: the clips' sound, and so their clocks, go through it.
      const resumeSound = () => {
        if (audio.state === 'suspended' || audio.state === 'interrupted') {
          if (!pageHidden()) audio.resume().catch(() => {});
        }
      };
      audio?.addEventListener('statechange', resumeSound);
      if (audio) window.addEventListener('pointerup', resumeSound);
      const scriptPath = params.get('script');
      const given = typeof window.GLIMMERFEN_SCRIPT === 'string' ? window.GLIMMERFEN_SCRIPT : null;
      const [script, timing, game] = await Promise.all([
        given !== null ? Promise.resolve(given)
          : scriptPath ? fetchText(scriptPath, 'the script') : Promise.resolve(''),
        fetchText('media/timing.txt', 'the media timing').catch((error) => {
          console.warn(`glimmerfen: ${error.message}; the scenes play without their media`);
          return '';
        }),
        GlimmerfenGame(),
        document.fonts.load('20px "Glimmerfen Sans"'),
        document.fonts.load('bold 20px "Glimmerfen Sans"'),
        GlimmerfenStorage.ready,  // the store held by this tab, or refused (web/storage.js)
        GlimmerfenPacks.ready,  // the stored packs known (web/packs.js)
      ]);
      readRates(timing);
      // The clips' picture worker is loaded now, while the page surely has its network.
      GlimmerfenVideoPictures.start();
      await soundAllowed();
      say('');
      if (game.ccall('glimmerfen_start', 'number', ['string', 'string'], [script, timing]) !== 0) {
        say('The game could not start (the console says why).');
        return;
      }
      started = game;
      let holding = false;
      const frame = (timestamp) => {
        if (away) {
          requestAnimationFrame(frame);
          return;
        }
        const begun = performance.now();
        const going = game._glimmerfen_frame(timestamp - awayMs);
        // With the clips' pictures taken in their own callbacks since the last frame.
        const spent = performance.now() - begun + GlimmerfenVideoPictures.takeSpentMs();
        if (scriptMs.length < 100000) scriptMs.push(spent);
        probeFrame(timestamp);
        takeShots(game._glimmerfen_time());
        // The page's own media, held once the game is on screen (web/shipped_media.js);
        // then the page is kept for a start without a network (web/offline.js).
        if (!holding && firstFrameAt !== null) {
          holding = true;
          GlimmerfenShippedMedia.hold(timing).then(() => GlimmerfenOffline.keep());
        }
        if (going) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    } catch (error) {
      console.error(`glimmerfen: ${error.message}`);
      say(`The game could not start: ${error.message}`);
    }
  }

  return {
    boot,
    screenWidth: () => width,
    screenHeight: () => height,
    safeArea: () => safeInsets,
    takeInput: (capacity) => input.splice(0, Math.min(input.length, capacity * 4)),
    videoOpen, videoClose, videoPlay, videoPause, videoRewind, videoSetLoop, videoSetAudio,
    videoState,
    drawBegin, drawEnd, drawShape, drawPicture, drawIcon, drawVideo, drawText, clipPush, clipPop,
    soundLoad, soundPlay, soundGain, soundStop,
    vibrate, keepAwake, openLink, share, takeShareResult,
    consoleLine: (line) => console.log(line),
    trace: (text) => {
      traceChunks.push(text);
      if (shotSpecs.length) findShotTimes(text);
    },
    scriptEnded,
    // For the tests and the benchmarks.
    traceText: () => traceChunks.join(''),
    // The playing clips' sound: through the page's context or the element, and its level.
    clipSounds: () => [...videos.values()].filter((record) => record.playing).map((record) => ({
      url: record.url,
      through: record.sound ? 'context' : 'element',
      level: record.sound ? record.sound.gain.gain.value
        : (record.video.muted ? 0 : record.video.volume),
    })),
    result: () => result,
    firstFrameAt: () => firstFrameAt,
    shots: () => shots,
    scriptMs: () => scriptMs.slice(),
    handoverCounts,
    wakeLockHeld: () => wakeLock !== null,
    audioState: () => (audio ? audio.state : 'none'),
    gameTime: () => (started ? started._glimmerfen_time() : null),
  };
})();

GlimmerfenPage.boot();
