// The simulator under node: emscripten's runtime library, with its random device made on
// first use. The runtime makes /dev/random at every start, and asking node for its crypto
// there loads node's WebCrypto (some 3 ms of a 200 ms run); the simulator's own random
// numbers are seeded and never read the device.
mergeInto(LibraryManager.library, {
  $getRandomDevice: function () {
    var device = null;
    return function () {
      if (!device) {
        var crypto_module = require('crypto');
        device = function () { return crypto_module['randomBytes'](1)[0]; };
      }
      return device();
    };
  },
});
