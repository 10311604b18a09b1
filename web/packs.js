// The page's side of the web pack delivery (src/backends/web/packs/web_pack_delivery.h):
// what only the browser can do for it. It fetches the catalog and the archives, keeps a
// download in IndexedDB as it arrives (so that one cut off by a reload or a closed tab goes
// on with a Range request) and in the game's memory, hashes it with WebCrypto, inflates
// deflated entries with DecompressionStream('deflate-raw'), and stores the entries with the
// pack's record in one transaction. Which entries are allowed, what a catalog or a manifest
// must hold, what is refused and every CRC is the game's own C++ (the same readers as the
// desktop's); each call from there starts an operation, and the game is told as soon as one
// ends (src/backends/web/packs/page_packs.h lists them).
//
// The store (IndexedDB "glimmerfen-packs"):
//   chunks   [partial, index] -> Blob   a download in pieces, in order
//   files    "PACK/VERSION/PATH" -> Blob a stored pack's files (VERSION: 16 hex of its SHA-256)
//   records  PACK -> text               the pack's record (store.json), written last
// A pack counts as stored only with its record, and a record names its version: files of
// any other version (a half-stored pack of a reload mid-way, an older version) are removed
// when the page opens the store, before anything else of it is read.
'use strict';

const GlimmerfenPacks = (() => {
  // A download is stored in pieces of at most this much, and at least twice a second while
  // it arrives: what a reload or a closed tab cuts off is lost back to the last piece only,
  // under 4 MB and what came in the last half second. Each piece is a transaction of its
  // own; they are written while the next bytes arrive.
  const kChunkBytes = 4 << 20;
  const kFlushMs = 500;
  const kStallMs = 30000;
  let db = null;
  let noStore = '';  // why the browser gives the page no store, when it does not
  const stored = new Map();  // pack -> { record, version, manifest, files: Map(path -> Blob) }
  const urls = new Map();  // "PACK/VERSION/PATH" -> object URL
  const operations = new Map();
  let nextOperation = 1;
  // The game's delivery (page_packs.cpp): told when an operation ends, and the CRC routine.
  let game = null;
  // For the benchmarks: when the first operation started, and when each pack was stored.
  let firstStartedAt = null;
  const storedAt = new Map();

  // --- IndexedDB, as promises -----------------------------------------------------------
  const done = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const committed = (transaction) => new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error || new Error('the write was aborted'));
  });
  function openDatabase() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open('glimmerfen-packs', 1);
      request.onupgradeneeded = () => {
        const made = request.result;
        for (const name of ['chunks', 'files', 'records']) {
          if (!made.objectStoreNames.contains(name)) made.createObjectStore(name);
        }
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
      request.onblocked = () => reject(new Error('another tab holds an older store open'));
    });
  }
  const chunkRange = (partial) => IDBKeyRange.bound([partial, 0], [partial, Infinity]);
  const prefixRange = (prefix) => IDBKeyRange.bound(prefix, `${prefix}\uffff`);

  class Failure extends Error {
    constructor(code, message) {
      super(message);
      this.code = code;
    }
  }
  // A refused write: the quota is full or storage was taken away.
  const storageFailure = (error) => new Failure('InsufficientStorage',
    `the browser did not store it (${error && error.name ? error.name : error})`);
  function needStore() {
    if (!db) throw new Failure('InsufficientStorage', `the browser gives this page no store (${noStore})`);
  }

  // Opening the store: what a run stopped anywhere left half done goes first, then the
  // records and their files are read (the files' Blobs are handles; nothing is read whole).
  async function open() {
    try {
      db = await openDatabase();
    } catch (error) {
      noStore = error && error.message ? error.message : String(error);
      console.warn(`glimmerfen: packs: the browser gives this page no store (${noStore}); ` +
        'packs cannot be kept');
      return;
    }
    try {
      const t = db.transaction(['records', 'files'], 'readwrite');
      const records = t.objectStore('records');
      const [names, texts] = await Promise.all([done(records.getAllKeys()),
        done(records.getAll())]);
      const versions = new Map();
      names.forEach((name, i) => {
        let version = '';
        try {
          version = String(JSON.parse(texts[i]).sha256 || '').slice(0, 16);
        } catch (error) {
          // a record that is not one: the game says so when it reads it
        }
        versions.set(name, version);
        stored.set(name, { record: texts[i], version, manifest: '', files: new Map() });
      });
      const files = t.objectStore('files');
      await new Promise((resolve, reject) => {
        const cursor = files.openCursor();
        cursor.onerror = () => reject(cursor.error);
        cursor.onsuccess = () => {
          const at = cursor.result;
          if (!at) return resolve();
          const [pack, version, ...rest] = String(at.key).split('/');
          const entry = stored.get(pack);
          if (entry && versions.get(pack) === version && version !== '') {
            entry.files.set(rest.join('/'), at.value);
          } else {
            at.delete();
          }
          at.continue();
        };
      });
      await committed(t);
      for (const entry of stored.values()) {
        const manifest = entry.files.get('manifest.json');
        if (manifest) entry.manifest = await manifest.text();
      }
    } catch (error) {
      console.warn(`glimmerfen: packs: the store cannot be read (${error}); packs are fetched again`);
      stored.clear();
    }
  }
  const ready = open();

  // --- Operations -------------------------------------------------------------------------
  // `view()`: the delivery's bytes the operation works on (the archive), as they lie in the
  // game's memory now (a view is taken at each use: the memory may have grown meanwhile).
  function start(kind, args, view) {
    if (firstStartedAt === null) firstStartedAt = performance.now();
    const id = nextOperation++;
    const startedAt = performance.now();
    const operation = { progress: 0, result: null, kept: null, released: false };
    operations.set(id, operation);
    const work = { catalog, verify, download, entry, install, discard }[kind];
    // The catalog's bytes as served, taken now: the game lets its read go once this starts.
    if (kind === 'verify') args = { ...args, bytes: operations.get(args.catalog)?.kept };
    Promise.resolve()
      .then(() => {
        if (!work) throw new Failure('Internal', `no operation '${kind}'`);
        return work(args, operation, view);
      })
      .then((value) => { operation.result = { ok: true, ...(value || {}) }; })
      .catch((error) => {
        operation.result = error instanceof Failure
          ? { ok: false, code: error.code, message: error.message }
          : { ok: false, code: 'Internal', message: String(error && error.message || error) };
      })
      .then(() => {
        performance.measure(`glimmerfen packs: ${kind}`, { start: startedAt });
        // The game goes on with its next operation now, not at its next frame.
        if (game && !operation.released) {
          try {
            game.hooks.ended();
          } catch (error) {
            console.error(`glimmerfen: packs: the game failed on an ended operation (${error})`);
          }
        }
      });
    return id;
  }
  // The game's writes into the archive stop with its operation: it may free the memory.
  function checkLive(operation) {
    if (operation.released) throw new Failure('Internal', 'the game let the operation go');
  }

  // A fetch of the page's: a TypeError is no network (GlimmerfenNetwork hears of it), any
  // answer is one.
  async function fetched(url, init) {
    let response;
    try {
      response = await fetch(url, { cache: 'no-store', ...init });
    } catch (error) {
      if (error.name === 'AbortError') throw new Failure('NetworkUnavailable', 'the transfer stalled');
      GlimmerfenNetwork.fetchFailed();
      throw new Failure('NetworkUnavailable', `cannot be reached (${error.message})`);
    }
    GlimmerfenNetwork.fetchSucceeded();
    return response;
  }
  function refusedAnswer(response) {
    const code = response.status === 404 || response.status === 410 ? 'NotFound'
      : 'NetworkUnavailable';
    return new Failure(code, `HTTP ${response.status}`);
  }
  const strictText = (bytes) => new TextDecoder('utf-8', { fatal: true, ignoreBOM: true })
    .decode(bytes);

  async function catalog(args, operation) {
    if (args.pack && db) lookups.set(args.pack, lookUpChunks(args.pack));
    const headers = {};
    if (args.etag) headers['If-None-Match'] = args.etag;
    if (args.last_modified) headers['If-Modified-Since'] = args.last_modified;
    const response = await fetched(args.url, { headers });
    if (response.status === 304) return { unchanged: true };
    if (!response.ok) throw refusedAnswer(response);
    const bytes = new Uint8Array(await readBody(response, 4 << 20, 'catalog.json'));
    let text;
    try {
      text = strictText(bytes);
    } catch (error) {
      throw new Failure('Corrupt', 'not UTF-8 text');
    }
    operation.kept = bytes;  // for the signature's check
    const value = {
      text, etag: response.headers.get('ETag') || '',
      last_modified: response.headers.get('Last-Modified') || '',
    };
    if (args.signature) {
      try {
        const signed = await fetched(args.signature_url);
        if (!signed.ok) throw refusedAnswer(signed);
        value.signature = strictText(new Uint8Array(await readBody(signed, 256,
          'catalog.json.sig')));
      } catch (error) {
        value.signature_error = error.message;
      }
    }
    return value;
  }

  // The whole body, refused past `limit` bytes.
  async function readBody(response, limit, what) {
    const reader = response.body.getReader();
    const parts = [];
    let have = 0;
    for (;;) {
      let piece;
      try {
        piece = await reader.read();
      } catch (error) {
        throw new Failure('NetworkUnavailable', `the connection dropped (${error.message})`);
      }
      if (piece.done) break;
      have += piece.value.length;
      if (have > limit) {
        reader.cancel().catch(() => {});
        throw new Failure('Corrupt', `${what} is larger than ${limit} bytes`);
      }
      parts.push(piece.value);
    }
    return new Blob(parts).arrayBuffer();
  }

  const hexBytes = (hex) => new Uint8Array(hex.match(/../g).map((pair) => parseInt(pair, 16)));
  async function verify(args) {
    if (!args.bytes) throw new Failure('Internal', 'the catalog read is gone');
    if (!crypto.subtle) {
      throw new Failure('Internal', 'this page is not a secure origin: the browser gives it no ' +
        'WebCrypto to check the catalog\'s signature with');
    }
    const signature = hexBytes(args.signature);
    for (const hex of args.keys) {
      let key;
      try {
        key = await crypto.subtle.importKey('raw', hexBytes(hex), { name: 'Ed25519' }, false,
          ['verify']);
      } catch (error) {
        throw new Failure('Internal', `this browser cannot check Ed25519 signatures (${error.message})`);
      }
      if (await crypto.subtle.verify({ name: 'Ed25519' }, key, signature, args.bytes)) {
        return { valid: true, etag: args.etag, last_modified: args.last_modified };
      }
    }
    return { valid: false };
  }

  // --- SHA-256 ------------------------------------------------------------------------------
  // WebCrypto's; a page that is not a secure origin (plain http on the LAN) has none, and
  // hashes here instead, more slowly.
  async function sha256Hex(bytes) {
    const digest = crypto.subtle ? new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))
      : sha256Here(new Uint8Array(bytes));
    return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
  }
  const kRounds = new Uint32Array([
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
  ]);
  function sha256Here(data) {
    const h = new Uint32Array([0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f,
      0x9b05688c, 0x1f83d9ab, 0x5be0cd19]);
    const blocks = Math.ceil((data.length + 9) / 64);
    const tail = new Uint8Array((blocks * 64) - Math.floor(data.length / 64) * 64);
    tail.set(data.subarray(Math.floor(data.length / 64) * 64));
    tail[data.length % 64] = 0x80;
    const bits = data.length * 8;
    const view = new DataView(tail.buffer);
    view.setUint32(tail.length - 8, Math.floor(bits / 0x100000000));
    view.setUint32(tail.length - 4, bits >>> 0);
    const w = new Uint32Array(64);
    const whole = Math.floor(data.length / 64);
    const rotr = (x, n) => (x >>> n) | (x << (32 - n));
    for (let block = 0; block < blocks; ++block) {
      const [bytes, at] = block < whole ? [data, block * 64] : [tail, (block - whole) * 64];
      for (let i = 0; i < 16; ++i) {
        const j = at + i * 4;
        w[i] = (bytes[j] << 24) | (bytes[j + 1] << 16) | (bytes[j + 2] << 8) | bytes[j + 3];
      }
      for (let i = 16; i < 64; ++i) {
        const s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >>> 3);
        const s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >>> 10);
        w[i] = (w[i - 16] + s0 + w[i - 7] + s1) | 0;
      }
      let [a, b, c, d, e, f, g, k] = h;
      for (let i = 0; i < 64; ++i) {
        const t1 = (k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
          kRounds[i] + w[i]) | 0;
        const t2 = ((rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) | 0;
        k = g; g = f; f = e; e = (d + t1) | 0; d = c; c = b; b = a; a = (t1 + t2) | 0;
      }
      h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += k;
    }
    const out = new Uint8Array(32);
    for (let i = 0; i < 8; ++i) new DataView(out.buffer).setUint32(i * 4, h[i]);
    return out;
  }

  // --- Downloads ----------------------------------------------------------------------------
  async function clearChunks(partial) {
    const t = db.transaction('chunks', 'readwrite');
    t.objectStore('chunks').delete(chunkRange(partial));
    await committed(t);
  }
  // Every piece of the pack's downloads ([[key, Blob]]): looked up while its catalog is read,
  // so that its download begins at once.
  const lookups = new Map();  // pack -> Promise
  function lookUpChunks(pack) {
    const t = db.transaction('chunks', 'readonly');
    const chunks = t.objectStore('chunks');
    const all = IDBKeyRange.bound([`${pack}-`, 0], [`${pack}-\uffff`, Infinity]);
    return Promise.all([done(chunks.getAllKeys(all)), done(chunks.getAll(all))])
      .then(([keys, values]) => keys.map((key, i) => [key, values[i]]));
  }
  // The pieces this download holds, in order; those of the pack's other downloads (an older
  // catalog's entry) go.
  async function heldChunks(pack, partial) {
    const looked = lookups.get(pack);
    lookups.delete(pack);
    const all = await (looked || lookUpChunks(pack)).catch(() => lookUpChunks(pack));
    const others = all.filter(([key]) => key[0] !== partial);
    if (others.length > 0) {
      const t = db.transaction('chunks', 'readwrite');
      for (const [key] of others) t.objectStore('chunks').delete(key);
      await committed(t);
    }
    return all.filter(([key]) => key[0] === partial).map(([, blob]) => blob);
  }
  async function putChunk(partial, index, blob) {
    try {
      const t = db.transaction('chunks', 'readwrite');
      t.objectStore('chunks').put(blob, [partial, index]);
      await committed(t);
    } catch (error) {
      throw storageFailure(error);
    }
  }

  // The pieces of a download written in order, each while the next bytes arrive (the
  // browser commits transactions on one store in the order they were made, so what is stored
  // is always the download's beginning). `blobs`: every piece, those stored before included,
  // and the last one of a whole download, which is only kept: the pack's install, which
  // removes the download in the same transaction, is the next write.
  function pieceWriter(partial, stored) {
    let index = stored.length;
    let chain = Promise.resolve();
    let failure = null;
    const blobs = stored.slice();
    return {
      blobs,
      put(bytes, store = true) {
        const blob = new Blob([bytes]);  // a copy, taken now
        const at = index++;
        blobs.push(blob);
        if (!store) return;
        chain = chain.then(() => (failure ? null : putChunk(partial, at, blob)))
          .catch((error) => { failure = failure || error; });
      },
      async done() {
        await chain;
        if (failure) throw failure;
      },
    };
  }

  // The answer's first byte and the whole file's size (Content-Range of a 206).
  function rangeOf(response) {
    const match = /^bytes (\d+)-\d+\/(\d+|\*)$/.exec(response.headers.get('Content-Range') || '');
    return match ? { first: Number(match[1]), total: match[2] === '*' ? null : Number(match[2]) }
      : null;
  }

  // The download's pieces as Blobs, from its end to the pack's install (a few milliseconds):
  // the stored files are slices of them, with no copy of their bytes.
  const downloaded = new Map();  // partial -> [Blob]

  async function download(args, operation, view) {
    needStore();
    const { pack, url, size, partial } = args;
    if (view().length !== size) throw new Failure('Internal', 'the game gave no room for the archive');
    downloaded.delete(partial);
    let chunks = await heldChunks(pack, partial);
    let have = chunks.reduce((sum, chunk) => sum + chunk.size, 0);
    if (have > size) {
      await clearChunks(partial);
      chunks = [];
      have = 0;
    }
    if (have > 0) {
      const before = new Uint8Array(await new Blob(chunks).arrayBuffer());
      checkLive(operation);
      view().set(before, 0);
    }
    const resumedFrom = have;
    let writer = pieceWriter(partial, chunks);
    operation.progress = have;
    let restarted = false;
    while (have < size) {
      const controller = new AbortController();
      const headers = have > 0 ? { Range: `bytes=${have}-` } : {};
      const response = await fetched(url, { headers, signal: controller.signal });
      if (have > 0 && (response.status === 416 || response.status === 200 ||
          (response.status === 206 && rangeOf(response)?.first !== have))) {
        // No range from this server, or another one: the download starts over (a 200 is the
        // whole file already).
        await writer.done().catch(() => {});
        await clearChunks(partial);
        writer = pieceWriter(partial, []);
        have = 0;
        operation.progress = 0;
        restarted = true;
        if (response.status !== 200) {
          response.body?.cancel().catch(() => {});
          continue;
        }
      }
      if (!response.ok) throw refusedAnswer(response);
      const range = response.status === 206 ? rangeOf(response) : null;
      const total = range ? range.total : Number(response.headers.get('Content-Length') || NaN) + have;
      if (Number.isFinite(total) && total !== size) {
        controller.abort();
        throw new Failure('Corrupt', `the source says the file has ${total} bytes; the catalog ` +
          `says ${size}`);
      }
      const got = await receive(response, controller, writer, have, size, operation, view);
      have = got.have;
      if (got.ended && have < size) {
        throw new Failure('NetworkUnavailable', `the connection ended after ${have} of ${size} bytes`);
      }
    }
    // The hash while the last piece is written; WebCrypto copies the bytes at the call.
    checkLive(operation);
    const [sha256] = await Promise.all([sha256Hex(view()), writer.done()]);
    downloaded.clear();  // one download at a time
    downloaded.set(partial, writer.blobs);
    return { bytes: have, resumed_from: restarted ? 0 : resumedFrom, sha256 };
  }

  // The body into the game's memory after the `have` bytes held, stored in pieces as it
  // arrives; what arrived before a cut is stored too, so that the next attempt goes on from
  // it.
  async function receive(response, controller, writer, have, size, operation, view) {
    const reader = response.body.getReader();
    let stall = setTimeout(() => controller.abort(), kStallMs);
    let handed = have;  // bytes handed to the writer
    let flushedAt = performance.now();
    const flush = async (wait, store = true) => {
      flushedAt = performance.now();
      if (have > handed && !operation.released) {
        writer.put(view().subarray(handed, have), store);
        handed = have;
      }
      if (wait) await writer.done();
    };
    try {
      for (;;) {
        let piece;
        try {
          piece = await reader.read();
        } catch (error) {
          await flush(true);
          if (error.name === 'AbortError') throw new Failure('NetworkUnavailable', 'the transfer stalled (no byte for 30 s)');
          GlimmerfenNetwork.fetchFailed();
          throw new Failure('NetworkUnavailable', `the connection dropped (${error.message})`);
        }
        if (piece.done) break;
        clearTimeout(stall);
        stall = setTimeout(() => controller.abort(), kStallMs);
        const bytes = piece.value;
        if (have + bytes.length > size) {
          controller.abort();
          throw new Failure('Corrupt', `the source sends more than the catalog's ${size} bytes`);
        }
        checkLive(operation);
        view().set(bytes, have);
        have += bytes.length;
        operation.progress = have;
        if (have - handed >= kChunkBytes || performance.now() - flushedAt >= kFlushMs) {
          await flush(false);
        }
      }
      // A body cut short is stored up to its end; a whole one goes on to the install.
      await flush(have < size, have < size);
      return { have, ended: true };
    } finally {
      clearTimeout(stall);
    }
  }

  async function discard(args) {
    downloaded.delete(args.partial);
    if (db) await clearChunks(args.partial);
    return {};
  }

  // --- Entries ------------------------------------------------------------------------------
  // A deflated entry (`data`: its bytes in the archive, a Blob) inflated and checked against
  // its size and its CRC (the game's routine); stored entries were checked by the game.
  async function inflated(data, place) {
    const what = `entry '${place.name}'`;
    if (!game) throw new Failure('Internal', 'no game to compute the CRC with');
    const reader = data.stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    let crc = 0;
    let length = 0;
    const parts = [];
    for (;;) {
      let piece;
      try {
        piece = await reader.read();
      } catch (error) {
        throw new Failure('Corrupt', `${what}: cannot be inflated (${error.message})`);
      }
      if (piece.done) break;
      length += piece.value.length;
      if (length > place.size) {
        reader.cancel().catch(() => {});
        throw new Failure('Corrupt', `${what}: holds more than its stated size`);
      }
      crc = game.hooks.crc32(crc, piece.value);
      parts.push(piece.value);
    }
    if (length !== place.size) throw new Failure('Corrupt', `${what}: holds less than its stated size`);
    if (crc !== place.crc) throw new Failure('Corrupt', `${what}: its CRC does not match its data`);
    return new Blob(parts);
  }
  // An entry's bytes in the archive, copied out of the game's memory now.
  const dataOf = (view, place) => new Blob([view().subarray(place.offset,
    place.offset + place.compressed_size)]);

  async function entry(args, operation, view) {
    needStore();
    const blob = await inflated(dataOf(view, args.entry), args.entry);
    return { text: await blob.text() };
  }

  async function install(args, operation, view) {
    needStore();
    const { pack, version, partial, entries, manifest, record } = args;
    // The archive as the download's own pieces where this page has them (the stored files
    // are slices of them), else copied from the game's memory.
    const pieces = downloaded.get(partial);
    downloaded.delete(partial);
    const archive = pieces ? new Blob(pieces) : new Blob([view()]);
    const deflated = new Map(entries.filter((place) => place.method !== 0)
      .map((place) => [place.name, dataOf(view, place)]));
    const prefix = `${pack}/${version}/`;
    const files = new Map();
    for (const place of entries) {
      files.set(place.name, place.method === 0
        ? archive.slice(place.offset, place.offset + place.size)
        : await inflated(deflated.get(place.name), place));
    }
    // The files, the record and the download's removal in one transaction: the pack is
    // stored whole or not at all, and a reload in between leaves the download to go on from.
    try {
      const t = db.transaction(['files', 'records', 'chunks'], 'readwrite');
      const store = t.objectStore('files');
      for (const [path, file] of files) store.put(file, prefix + path);
      t.objectStore('records').put(record, pack);
      t.objectStore('chunks').delete(chunkRange(partial));
      await committed(t);
    } catch (error) {
      throw storageFailure(error);
    }
    // Its completion is the proof that every file is stored: the page's own Blobs of them
    // serve the game until the next load, which reads the stored ones.
    const before = stored.get(pack);
    stored.set(pack, { record, version, manifest, files });
    if (before && before.version !== version) {
      await removeFiles(`${pack}/${before.version}/`).catch(() => {});
    }
    storedAt.set(pack, performance.now());
    return {};
  }

  async function removeFiles(prefix) {
    const t = db.transaction('files', 'readwrite');
    t.objectStore('files').delete(prefixRange(prefix));
    await committed(t);
  }

  // --- What the game reads at once ------------------------------------------------------------
  function storedText(pack) {
    const entry = stored.get(pack);
    if (!entry) return '';
    const files = {};
    for (const [path, blob] of entry.files) files[path] = blob.size;
    return JSON.stringify({ record: entry.record, manifest: entry.manifest, files });
  }
  function fileUrl(pack, path) {
    const entry = stored.get(pack);
    const blob = entry && entry.files.get(path);
    if (!blob) return '';
    const key = `${pack}/${entry.version}/${path}`;
    let url = urls.get(key);
    if (!url) {
      url = URL.createObjectURL(blob);
      urls.set(key, url);
    }
    return url;
  }

  return {
    ready,
    start,
    // The game's delivery: `hooks` {ended(), crc32(crc, bytes)} (packs_library.js).
    attach: (listener, hooks) => { game = { listener, hooks }; },
    detach: (listener) => { if (game && game.listener === listener) game = null; },
    running: (id) => {
      const operation = operations.get(id);
      return operation && operation.result === null ? operation.progress : null;
    },
    result: (id) => JSON.stringify(operations.get(id)?.result ??
      { ok: false, code: 'Internal', message: 'no such operation' }),
    release: (id) => {
      const operation = operations.get(id);
      if (operation) operation.released = true;
      operations.delete(id);
    },
    stored: storedText,
    fileUrl,
    // For the benchmarks (bench/web/pack_install_bench.js).
    firstStartedAt: () => firstStartedAt,
    // For the tests: the hash of a page without WebCrypto.
    sha256WithoutWebCrypto: (bytes) => sha256Here(bytes),
    storedAt: (pack) => storedAt.get(pack) ?? null,
  };
})();
