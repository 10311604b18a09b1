// The page kept for a start without a network: its service worker (web/offline_worker.js)
// is registered once the shipped media are held, so that it finds them in the browser's
// HTTP cache rather than fetching them a second time. What the worker says (an install
// that failed) goes on the console. A page that is not a secure origin (plain http other
// than localhost) has no service worker: it plays as before and says once that it cannot
// start again offline.
'use strict';

const GlimmerfenOffline = (() => {
  let asked = false;
  // Heard from the page's start: the browser checks for a new build as soon as it loads.
  if (navigator.serviceWorker) {
    navigator.serviceWorker.addEventListener('message', (event) => {
      if (event.data && event.data.glimmerfen === 'offline') {
        console.warn(`glimmerfen: ${event.data.message}`);
      }
    });
  }
  return {
    keep() {
      if (asked) return;
      asked = true;
      if (!window.isSecureContext || !navigator.serviceWorker) {
        console.warn(`glimmerfen: ${location.origin} is not a secure origin (https, or http on ` +
            'localhost): the page cannot start again without a network');
        return;
      }
      // The worker's script is always asked of the server, never of the HTTP cache: a new
      // build is seen at the next load.
      navigator.serviceWorker.register('offline_worker.js', { updateViaCache: 'none' })
        .catch((error) => {
          console.warn('glimmerfen: the page is not kept for a start without a network: ' +
              `${error.message}`);
        });
    },
  };
})();
