// The emscripten library of the web pack delivery (page_packs.cpp): each function hands
// over to the page's packs (web/packs.js, `GlimmerfenPacks`).
mergeInto(LibraryManager.library, {
  gf_packs_start: function (kind, args, buffer, size) {
    // The delivery's bytes, seen through the module's memory as it is at each use: the
    // memory may grow (and its old views go) between two uses.
    var bytes = function () { return HEAPU8.subarray(buffer, buffer + size); };
    return GlimmerfenPacks.start(UTF8ToString(kind), JSON.parse(UTF8ToString(args)), bytes);
  },
  gf_packs_running: function (op, progress) {
    var state = GlimmerfenPacks.running(op);
    if (state === null) return 0;
    HEAPF64[progress >> 3] = state;
    return 1;
  },
  gf_packs_result: function (op, out, capacity) {
    var text = GlimmerfenPacks.result(op);
    stringToUTF8(text, out, capacity);
    return lengthBytesUTF8(text);
  },
  gf_packs_release: function (op) { GlimmerfenPacks.release(op); },
  gf_packs_stored: function (pack, out, capacity) {
    var text = GlimmerfenPacks.stored(UTF8ToString(pack));
    stringToUTF8(text, out, capacity);
    return lengthBytesUTF8(text);
  },
  gf_packs_file_url: function (pack, path, out, capacity) {
    var text = GlimmerfenPacks.fileUrl(UTF8ToString(pack), UTF8ToString(path));
    stringToUTF8(text, out, capacity);
    return lengthBytesUTF8(text);
  },
  gf_packs_attach: function (listener, scratch, capacity) {
    GlimmerfenPacks.attach(listener, {
      ended: function () { _gf_packs_ended(listener); },
      // The CRC of bytes of the page's own, computed by the game's routine (crc32.h) a
      // scratch buffer at a time.
      crc32: function (crc, data) {
        for (var at = 0; at < data.length; at += capacity) {
          var part = data.subarray(at, Math.min(data.length, at + capacity));
          HEAPU8.set(part, scratch);
          crc = _gf_packs_crc32(crc, scratch, part.length);
        }
        return crc >>> 0;
      },
    });
  },
  gf_packs_detach: function (listener) { GlimmerfenPacks.detach(listener); },
});
