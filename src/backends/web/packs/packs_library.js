// The emscripten library of the web pack delivery (page_packs.cpp): each function hands
// over to the page's packs (web/packs.js, `GlimmerfenPacks`).
mergeInto(LibraryManager.library, {
  gf_packs_start: function (kind, args) {
    return GlimmerfenPacks.start(UTF8ToString(kind), JSON.parse(UTF8ToString(args)));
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
  gf_packs_bytes: function (op, out, capacity) {
    var bytes = GlimmerfenPacks.bytes(op);
    if (bytes.length <= capacity) HEAPU8.set(bytes, out);
    return bytes.length;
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
});
