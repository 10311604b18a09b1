// The emscripten library of the web platform: the functions src/backends/web/browser.h
// declares, each handing over to the page's own code (web/page.js, `GlimmerfenPage`),
// which keeps the browser's state between frames.
mergeInto(LibraryManager.library, {
  gf_screen_width: function () { return GlimmerfenPage.screenWidth(); },
  gf_screen_height: function () { return GlimmerfenPage.screenHeight(); },
  gf_safe_area: function (out) {
    var insets = GlimmerfenPage.safeArea();
    for (var i = 0; i < 4; ++i) HEAP32[(out >> 2) + i] = insets[i];
  },
  gf_take_input: function (out, capacity) {
    var events = GlimmerfenPage.takeInput(capacity);
    for (var i = 0; i < events.length; ++i) HEAPF64[(out >> 3) + i] = events[i];
    return events.length / 4;
  },

  gf_video_open: function (url) { return GlimmerfenPage.videoOpen(UTF8ToString(url)); },
  gf_video_close: function (id) { GlimmerfenPage.videoClose(id); },
  gf_video_play: function (id) { GlimmerfenPage.videoPlay(id); },
  gf_video_pause: function (id) { GlimmerfenPage.videoPause(id); },
  gf_video_rewind: function (id) { GlimmerfenPage.videoRewind(id); },
  gf_video_set_loop: function (id, looping) { GlimmerfenPage.videoSetLoop(id, looping !== 0); },
  gf_video_set_audio: function (id, muted, volume) {
    GlimmerfenPage.videoSetAudio(id, muted !== 0, volume);
  },
  gf_video_state: function (id, out) {
    var state = GlimmerfenPage.videoState(id);
    for (var i = 0; i < state.length; ++i) HEAPF64[(out >> 3) + i] = state[i];
  },

  gf_draw_begin: function (width, height) { GlimmerfenPage.drawBegin(width, height); },
  gf_draw_end: function () { GlimmerfenPage.drawEnd(); },
  gf_draw_shape: function (x, y, w, h, radius, outline, fill, method, round, rotation, r, g, b, a) {
    GlimmerfenPage.drawShape(x, y, w, h, radius, outline, fill, method, round !== 0, rotation,
                             r, g, b, a);
  },
  gf_draw_picture: function (url, x, y, w, h, fill, method, rotation, r, g, b, a) {
    return GlimmerfenPage.drawPicture(UTF8ToString(url), x, y, w, h, fill, method, rotation,
                                      r, g, b, a);
  },
  gf_draw_icon: function (id, parts, count, x, y, w, h, rotation, r, g, b, a) {
    GlimmerfenPage.drawIcon(id, function () {
      return Array.from(HEAPF32.subarray(parts >> 2, (parts >> 2) + count));
    }, x, y, w, h, rotation, r, g, b, a);
  },
  gf_draw_video: function (id, x, y, w, h, alpha) {
    return GlimmerfenPage.drawVideo(id, x, y, w, h, alpha) ? 1 : 0;
  },
  gf_draw_text: function (text, x, y, w, h, size, bold, align, r, g, b, a) {
    GlimmerfenPage.drawText(UTF8ToString(text), x, y, w, h, size, bold !== 0, align, r, g, b, a);
  },
  gf_clip_push: function (x, y, w, h) { GlimmerfenPage.clipPush(x, y, w, h); },
  gf_clip_pop: function () { GlimmerfenPage.clipPop(); },

  gf_sound_load: function (url) { GlimmerfenPage.soundLoad(UTF8ToString(url)); },
  gf_sound_play: function (url, looping, gain) {
    return GlimmerfenPage.soundPlay(UTF8ToString(url), looping !== 0, gain);
  },
  gf_sound_gain: function (voice, gain) { GlimmerfenPage.soundGain(voice, gain); },
  gf_sound_stop: function (voice) { GlimmerfenPage.soundStop(voice); },

  gf_vibrate: function (ms) { GlimmerfenPage.vibrate(ms); },
  gf_keep_awake: function (on) { GlimmerfenPage.keepAwake(on !== 0); },
  gf_open_link: function (url) { GlimmerfenPage.openLink(UTF8ToString(url)); },
  gf_share: function (text) { GlimmerfenPage.share(UTF8ToString(text)); },
  gf_take_share_result: function () { return GlimmerfenPage.takeShareResult(); },
  gf_console: function (line) { GlimmerfenPage.consoleLine(UTF8ToString(line)); },
  gf_trace: function (text) { GlimmerfenPage.trace(UTF8ToString(text)); },
  gf_script_ended: function (status, message) {
    GlimmerfenPage.scriptEnded(status, UTF8ToString(message));
  },
});
