// The page's side of the web preference store (src/backends/web/web_preferences.h).
//
// The game's preferences live in localStorage, one item a key under "glimmerfen:", each
// written through as the game writes it: `write` says whether the browser took it (false
// when the site's quota is full or storage is off; the game keeps the value and writes it
// again with its next write).
//
// One tab at a time holds the store, by a Web Lock held for the page's life (the browser
// lets go of it when the tab closes or reloads). A tab that cannot have it, after a few
// tries over a second and a half (a reload's previous page may still be letting go), is
// refused: the page says the game is already open in another tab, and this tab writes
// nothing for as long as it is open, so that it never overwrites the other tab's progress
// with its older copy. `ready` settles once the tab holds the store or is refused; the page
// boots the game after it, so that no write of the boot waits.
//
// A page put in the back-forward cache lets go of the store (`pagehide`), so that a tab
// opened meanwhile is not refused by a page nobody sees; a write the browser had not taken
// yet is tried once more first. Restored (`pageshow`), the page asks for the store again as
// at boot; if another tab wrote to it meanwhile, what this page holds in memory is older
// than the store, so it loads again and the game goes on from the saved progress.
'use strict';

const GlimmerfenStorage = (() => {
  const prefix = 'glimmerfen:';
  const lockName = 'glimmerfen-store';
  const triesMs = [0, 250, 750, 1500];
  let holder = 0;  // 1 this tab holds the store, 0 still asking, -1 another tab holds it
  let entries = null;  // [key, value] pairs, read once, at the game's first read
  let letGo = null;  // lets go of the held lock
  // The writes the browser has not taken yet (still asking for the store, a full quota),
  // by key (null: a removal); the game writes them again with its next write, and the page
  // when it gets the store and before it is put away.
  const kept = new Map();
  let storeWhenAway = null;  // the stored items when the page went into the cache

  // A run of a script named by the page's address (`?script=`) is a test run that any link
  // can start: it keeps its preferences in a store of its own in memory, empty at the start
  // as the simulator's, and never reads or writes the player's progress.
  const memory = new URLSearchParams(location.search).has('script') ? memoryItems() : null;
  function memoryItems() {
    const items = new Map();
    return {
      get length() { return items.size; },
      key: (index) => [...items.keys()][index] ?? null,
      getItem: (key) => items.get(key) ?? null,
      setItem: (key, value) => { items.set(key, String(value)); },
      removeItem: (key) => { items.delete(key); },
    };
  }

  function storage() {
    if (memory) return memory;
    try {
      return window.localStorage;
    } catch (error) {
      return null;  // storage off for this site (a browser setting)
    }
  }

  function snapshot() {
    if (entries) return entries;
    entries = [];
    const items = storage();
    if (!items) return entries;
    for (let i = 0; i < items.length; ++i) {
      const key = items.key(i);
      if (key !== null && key.startsWith(prefix)) {
        entries.push([key.slice(prefix.length), items.getItem(key) ?? '']);
      }
    }
    return entries;
  }

  function showRefusal() {
    let note = document.getElementById('already-open');
    if (!note) {
      note = document.createElement('div');
      note.id = 'already-open';
      note.setAttribute('role', 'alert');
      note.textContent = 'Glimmerfen is already open in another tab. Play on there, or close ' +
          'it and reload this page. Nothing you do in this tab is saved.';
      note.style.cssText = 'position:fixed;left:0;right:0;top:0;padding:12px 16px;' +
          'background:#3a1020;color:#fff;font:15px/1.4 sans-serif;z-index:10;text-align:center';
      document.body.appendChild(note);
    }
  }

  // Every item of the game's, as one text, to tell whether another tab wrote meanwhile.
  function storeText() {
    const items = storage();
    if (!items) return '';
    const found = [];
    for (let i = 0; i < items.length; ++i) {
      const key = items.key(i);
      if (key !== null && key.startsWith(prefix)) found.push([key, items.getItem(key)]);
    }
    return JSON.stringify(found.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)));
  }

  // One write or removal; true when the browser took it. What it did not take is kept.
  function put(key, value) {
    const items = holder === 1 ? storage() : null;
    let taken = false;
    if (items) {
      try {
        if (value === null) items.removeItem(prefix + key);
        else items.setItem(prefix + key, value);
        taken = true;
      } catch (error) {
        // QuotaExceededError, or storage switched off meanwhile
      }
    }
    if (taken || holder === -1) kept.delete(key);
    else kept.set(key, value);
    return taken;
  }
  function writeKept() {
    for (const key of [...kept.keys()].sort()) {
      if (!put(key, kept.get(key))) return;
    }
  }

  let settle;
  const ready = new Promise((resolve) => { settle = resolve; });

  function ask(attempt) {
    navigator.locks.request(lockName, { ifAvailable: true }, (lock) => {
      if (!lock) {
        if (attempt + 1 < triesMs.length) {
          setTimeout(() => ask(attempt + 1), triesMs[attempt + 1] - triesMs[attempt]);
        } else {
          holder = -1;
          kept.clear();
          console.warn('glimmerfen: the game is already open in another tab; this tab saves nothing');
          showRefusal();
          settle(false);
        }
        return undefined;
      }
      holder = 1;
      writeKept();
      settle(true);
      // Held until the page goes or is put in the back-forward cache.
      return new Promise((resolve) => { letGo = resolve; });
    }).catch((error) => {
      // A browser that refuses locks here (an opaque origin): one tab cannot be told from
      // another, so this one writes.
      console.warn('glimmerfen: no lock on the store (' + error + '); writing without one');
      holder = 1;
      settle(true);
    });
  }

  if (memory) {
    // Nothing of the player's is touched, so no other tab is kept out.
    console.log('glimmerfen: a script run keeps its preferences in memory; ' +
        'the saved progress is neither read nor written');
    holder = 1;
    settle(true);
  } else if (navigator.locks) {
    ask(0);
  } else {
    // Browsers without Web Locks (before Safari 15.4): nothing keeps a second tab out.
    holder = 1;
    settle(true);
  }

  window.addEventListener('pagehide', (event) => {
    if (memory) return;
    writeKept();
    if (!event.persisted || holder !== 1 || !letGo) return;
    storeWhenAway = storeText();
    holder = 0;
    letGo();
    letGo = null;
  });
  window.addEventListener('pageshow', (event) => {
    if (memory || !event.persisted || storeWhenAway === null) return;
    const before = storeWhenAway;
    storeWhenAway = null;
    if (storeText() !== before) {
      console.warn('glimmerfen: the game was played in another tab while this page was away; ' +
          'loading it again from the saved progress');
      location.reload();
      return;
    }
    ask(0);
  });

  return {
    ready,
    count: () => snapshot().length,
    key: (index) => snapshot()[index][0],
    value: (index) => snapshot()[index][1],
    write: (key, value) => put(key, value),
    erase: (key) => put(key, null),
    holder: () => holder,
    kept: () => kept.size,
  };
})();
