// The emscripten library of the web preference store (page_storage.cpp): each function hands
// over to the page's storage (web/storage.js, `GlimmerfenStorage`).
mergeInto(LibraryManager.library, {
  gf_storage_count: function () { return GlimmerfenStorage.count(); },
  gf_storage_key: function (index, out, capacity) {
    var text = GlimmerfenStorage.key(index);
    stringToUTF8(text, out, capacity);
    return lengthBytesUTF8(text);
  },
  gf_storage_value: function (index, out, capacity) {
    var text = GlimmerfenStorage.value(index);
    stringToUTF8(text, out, capacity);
    return lengthBytesUTF8(text);
  },
  gf_storage_write: function (key, value) {
    return GlimmerfenStorage.write(UTF8ToString(key), UTF8ToString(value)) ? 1 : 0;
  },
  gf_storage_erase: function (key) {
    return GlimmerfenStorage.erase(UTF8ToString(key)) ? 1 : 0;
  },
  gf_storage_holder: function () { return GlimmerfenStorage.holder(); },
});

// The page's network reachability (web_network.cpp, web/network.js).
mergeInto(LibraryManager.library, {
  gf_network_state: function () { return GlimmerfenNetwork.state(); },
});
