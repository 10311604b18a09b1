// The page's side of the web pack delivery (src/backends/web/packs/web_pack_delivery.h):
// what only the browser can do for it. It fetches the catalog and the archives, keeps a
// download in IndexedDB as it arrives (so that one cut off by a reload or a closed tab goes
// on with a Range request), hashes it with WebCrypto, inflates entries with
// DecompressionStream('deflate-raw'), checks their CRC and size, and stores them with the
// pack's record written last. Which entries are allowed, what a catalog or a manifest must
// hold and what is refused is the game's own C++ (the same readers as the desktop's); each
// call from there starts an operation that the game looks at once a frame
// (src/backends/web/packs/page_packs.h lists them).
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
  // it arrives: what a reload or a closed tab cuts off is lost back to the last piece only.
  const kChunkBytes = 1 << 20;
  const kFlushMs = 500;
  const kStallMs = 30000;
  let db = null;
  let noStore = '';  // why the browser gives the page no store, when it does not
  const stored = new Map();  // pack -> { record, version, manifest, files: Map(path -> Blob) }
  const urls = new Map();  // "PACK/VERSION/PATH" -> object URL
  const operations = new Map();
  let nextOperation = 1;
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
  function start(kind, args) {
    if (firstStartedAt === null) firstStartedAt = performance.now();
    const id = nextOperation++;
    const operation = { progress: 0, result: null, bytes: new Uint8Array(0), kept: null };
    operations.set(id, operation);
    const work = { catalog, verify, download, read, entry, install, discard }[kind];
    // The catalog's bytes as served, taken now: the game lets its read go once this starts.
    if (kind === 'verify') args = { ...args, bytes: operations.get(args.catalog)?.kept };
    Promise.resolve()
      .then(() => {
        if (!work) throw new Failure('Internal', `no operation '${kind}'`);
        return work(args, operation);
      })
      .then((value) => { operation.result = { ok: true, ...(value || {}) }; })
      .catch((error) => {
        operation.result = error instanceof Failure
          ? { ok: false, code: error.code, message: error.message }
          : { ok: false, code: 'Internal', message: String(error && error.message || error) };
      });
    return id;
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
  async function chunksOf(partial) {
    const t = db.transaction('chunks', 'readonly');
    return done(t.objectStore('chunks').getAll(chunkRange(partial)));
  }
  async function clearChunks(partial) {
    const t = db.transaction('chunks', 'readwrite');
    t.objectStore('chunks').delete(chunkRange(partial));
    await committed(t);
  }
  // Downloads of the pack but this one's (an older catalog's entry) go.
  async function clearOtherPartials(pack, partial) {
    const t = db.transaction('chunks', 'readwrite');
    const chunks = t.objectStore('chunks');
    const keys = await done(chunks.getAllKeys(IDBKeyRange.bound([`${pack}-`, 0],
      [`${pack}-\uffff`, Infinity])));
    for (const key of keys) if (key[0] !== partial) chunks.delete(key);
    await committed(t);
  }
  async function putChunk(partial, index, bytes) {
    try {
      const t = db.transaction('chunks', 'readwrite');
      t.objectStore('chunks').put(new Blob([bytes]), [partial, index]);
      await committed(t);
    } catch (error) {
      throw storageFailure(error);
    }
  }
  async function partialBlob(partial) {
    return new Blob(await chunksOf(partial));
  }

  // The answer's first byte and the whole file's size (Content-Range of a 206).
  function rangeOf(response) {
    const match = /^bytes (\d+)-\d+\/(\d+|\*)$/.exec(response.headers.get('Content-Range') || '');
    return match ? { first: Number(match[1]), total: match[2] === '*' ? null : Number(match[2]) }
      : null;
  }

  async function download(args, operation) {
    needStore();
    const { pack, url, size, partial } = args;
    await clearOtherPartials(pack, partial);
    let chunks = await chunksOf(partial);
    let have = chunks.reduce((sum, chunk) => sum + chunk.size, 0);
    if (have > size) {
      await clearChunks(partial);
      chunks = [];
      have = 0;
    }
    const resumedFrom = have;
    let index = chunks.length;
    // The download's pieces in order: those stored before, then those stored now (kept in
    // memory too, so that hashing does not read them back).
    let pieces = chunks.slice();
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
        await clearChunks(partial);
        have = 0;
        index = 0;
        pieces = [];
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
      const got = await receive(response, controller, partial, index, have, size, operation,
        pieces);
      have = got.have;
      index = got.index;
      if (got.ended && have < size) {
        throw new Failure('NetworkUnavailable', `the connection ended after ${have} of ${size} bytes`);
      }
    }
    const bytes = await new Blob(pieces).arrayBuffer();
    const sha256 = await sha256Hex(bytes);
    // The archive's last bytes come along: its zip directory ends there.
    operation.bytes = new Uint8Array(bytes, Math.max(0, bytes.byteLength - args.tail));
    hashed.clear();  // one download at a time
    hashed.set(partial, new Uint8Array(bytes));
    return { bytes: bytes.byteLength, resumed_from: restarted ? 0 : resumedFrom, sha256 };
  }

  // The body into chunks of the download, each stored as it fills; what arrived before a cut
  // is stored too, so the next attempt goes on from it.
  async function receive(response, controller, partial, index, have, size, operation, pieces) {
    const reader = response.body.getReader();
    let buffer = new Uint8Array(kChunkBytes);
    let filled = 0;
    let stall = setTimeout(() => controller.abort(), kStallMs);
    let flushedAt = performance.now();
    const flush = async () => {
      flushedAt = performance.now();
      if (filled === 0) return;
      const piece = buffer.subarray(0, filled);
      await putChunk(partial, index, piece);
      pieces.push(piece);
      index += 1;
      have += filled;
      filled = 0;
      buffer = new Uint8Array(kChunkBytes);
    };
    try {
      for (;;) {
        let piece;
        try {
          piece = await reader.read();
        } catch (error) {
          await flush();
          if (error.name === 'AbortError') throw new Failure('NetworkUnavailable', 'the transfer stalled (no byte for 30 s)');
          GlimmerfenNetwork.fetchFailed();
          throw new Failure('NetworkUnavailable', `the connection dropped (${error.message})`);
        }
        if (piece.done) break;
        clearTimeout(stall);
        stall = setTimeout(() => controller.abort(), kStallMs);
        let bytes = piece.value;
        if (have + filled + bytes.length > size) {
          controller.abort();
          throw new Failure('Corrupt', `the source sends more than the catalog's ${size} bytes`);
        }
        while (bytes.length > 0) {
          const room = kChunkBytes - filled;
          const part = bytes.subarray(0, room);
          buffer.set(part, filled);
          filled += part.length;
          bytes = bytes.subarray(part.length);
          if (filled === kChunkBytes) await flush();
        }
        if (performance.now() - flushedAt >= kFlushMs) await flush();
        operation.progress = have + filled;
      }
      await flush();
      return { have, index, ended: true };
    } finally {
      clearTimeout(stall);
    }
  }

  async function read(args, operation) {
    needStore();
    const blob = await partialBlob(args.partial);
    operation.bytes = new Uint8Array(await blob.slice(args.offset, args.offset + args.length)
      .arrayBuffer());
    return {};
  }

  async function discard(args) {
    hashed.delete(args.partial);
    if (db) await clearChunks(args.partial);
    return {};
  }

  // --- Entries ------------------------------------------------------------------------------
  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();
  function crcOf(crc, bytes) {
    let c = ~crc;
    for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  }

  // One entry of the archive's bytes as a Blob of its own, inflated where it was deflated and
  // checked against its local header, its size and its CRC.
  async function entryBlob(archive, place) {
    const what = `entry '${place.name}'`;
    if (place.offset + 30 > archive.length) {
      throw new Failure('Corrupt', `${what}: no local header where the directory says`);
    }
    const header = new DataView(archive.buffer, archive.byteOffset + place.offset, 30);
    if (header.getUint32(0, true) !== 0x04034b50) {
      throw new Failure('Corrupt', `${what}: no local header where the directory says`);
    }
    const nameLength = header.getUint16(26, true);
    const extraLength = header.getUint16(28, true);
    const nameAt = place.offset + 30;
    const localName = new TextDecoder().decode(archive.subarray(nameAt, nameAt + nameLength));
    if (localName !== place.name) {
      throw new Failure('Corrupt', `${what}: its local header names another file`);
    }
    const from = nameAt + nameLength + extraLength;
    if (from + place.compressed_size > archive.length) {
      throw new Failure('Corrupt', `${what}: its data lies outside the archive`);
    }
    const data = archive.subarray(from, from + place.compressed_size);
    let crc = 0;
    let length = 0;
    const parts = [];
    if (place.method === 0) {
      crc = crcOf(0, data);
      length = data.length;
      parts.push(data);
    } else {
      const reader = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw'))
        .getReader();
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
        crc = crcOf(crc, piece.value);
        parts.push(piece.value);
      }
    }
    if (length !== place.size) throw new Failure('Corrupt', `${what}: holds less than its stated size`);
    if (crc !== place.crc) throw new Failure('Corrupt', `${what}: its CRC does not match its data`);
    return new Blob(parts);
  }

  // The download's bytes: kept in memory from its hashing to its install (a few frames), else
  // read from the store (a page reloaded in between).
  const hashed = new Map();  // partial -> Uint8Array
  async function archiveBytes(partial) {
    return hashed.get(partial) ?? new Uint8Array(await (await partialBlob(partial)).arrayBuffer());
  }

  async function entry(args) {
    needStore();
    const inflated = await entryBlob(await archiveBytes(args.partial), args.entry);
    return { text: await inflated.text() };
  }

  async function install(args) {
    needStore();
    const { pack, version, partial, entries, record } = args;
    const archive = await archiveBytes(partial);
    hashed.delete(partial);
    const prefix = `${pack}/${version}/`;
    // Every entry checked first; then its files and the record go in one transaction, so
    // that the pack is stored whole or not at all (a reload in between leaves nothing).
    const checked = [];
    for (const place of entries) checked.push([prefix + place.name, await entryBlob(archive, place)]);
    try {
      const t = db.transaction(['files', 'records'], 'readwrite');
      const store = t.objectStore('files');
      for (const [key, file] of checked) store.put(file, key);
      t.objectStore('records').put(record, pack);
      await committed(t);
    } catch (error) {
      throw storageFailure(error);
    }
    // Read back: the stored Blobs are the browser's (on its disk), not this page's memory.
    const t = db.transaction('files', 'readonly');
    const files = t.objectStore('files');
    const [keys, blobs] = await Promise.all([done(files.getAllKeys(prefixRange(prefix))),
      done(files.getAll(prefixRange(prefix)))]);
    const entry = { record, version, manifest: '', files: new Map() };
    keys.forEach((key, i) => entry.files.set(String(key).slice(prefix.length), blobs[i]));
    const manifest = entry.files.get('manifest.json');
    entry.manifest = manifest ? await manifest.text() : '';
    const before = stored.get(pack);
    stored.set(pack, entry);
    if (before && before.version !== version) {
      await removeFiles(`${pack}/${before.version}/`).catch(() => {});
    }
    await clearChunks(partial).catch(() => {});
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
    running: (id) => {
      const operation = operations.get(id);
      return operation && operation.result === null ? operation.progress : null;
    },
    result: (id) => JSON.stringify(operations.get(id)?.result ??
      { ok: false, code: 'Internal', message: 'no such operation' }),
    bytes: (id) => operations.get(id)?.bytes ?? new Uint8Array(0),
    release: (id) => operations.delete(id),
    stored: storedText,
    fileUrl,
    // For the benchmarks (bench/web/pack_install_bench.js).
    firstStartedAt: () => firstStartedAt,
    // For the tests: the hash of a page without WebCrypto.
    sha256WithoutWebCrypto: (bytes) => sha256Here(bytes),
    storedAt: (pack) => storedAt.get(pack) ?? null,
  };
})();
