// The page's side of the web build's network reachability (src/backends/web/web_network.h).
//
// navigator.onLine and its `online` and `offline` events say whether the browser has a
// network at all; a fetch of the page's own that fails for want of one (`fetchFailed`, a
// TypeError rather than an HTTP status) counts as no connection too, until a fetch gets
// through (`fetchSucceeded`) or the browser says it is online again. The connection's type,
// where the browser tells it (the Network Information API), tells a mobile carrier's
// network from another.
'use strict';

const GlimmerfenNetwork = (() => {
  let failed = false;  // a fetch failed for want of a network since the last one that did not
  const listeners = [];

  function state() {
    if (!navigator.onLine || failed) return 0;
    const connection = navigator.connection;
    return connection && connection.type === 'cellular' ? 1 : 2;
  }

  let last = state();
  function changed() {
    const now = state();
    if (now === last) return;
    last = now;
    for (const listener of listeners) listener(now);
  }

  window.addEventListener('online', () => {
    failed = false;
    changed();
  });
  window.addEventListener('offline', changed);

  return {
    state,
    // A fetch rejected with a TypeError (no network, the server unreachable).
    fetchFailed() {
      if (!failed) {
        failed = true;
        changed();
      }
    },
    // A fetch got an answer, whatever its status: the network is there.
    fetchSucceeded() {
      if (failed) {
        failed = false;
        changed();
      }
    },
    // Calls `listener(state)` when the state changes.
    onChange(listener) {
      listeners.push(listener);
    },
  };
})();
