// The simulator under node: how its module is compiled, set before the glue runs.
//
// A run lasts a tenth of a second and calls some 900 of the module's functions. Compiled
// lazily, each is compiled by V8's baseline compiler on the main thread when first called,
// in the middle of the run; compiled at once, V8 spreads the whole module over its
// compiling threads while the main thread waits for them, which on this machine costs
// less than the lazy compiles it saves. The file is read and its compiling started here,
// before node has finished with the glue, and the glue is handed the compiled module.
// Where the module cannot be read here, the glue reads it itself and says what went wrong.
(function () {
  var file = __filename.replace(/\.js$/, '.wasm');  // the glue's name, as emscripten names it
  var bytes;
  try {
    bytes = require('fs').readFileSync(file);
  } catch (e) {
    return;
  }
  require('v8').setFlagsFromString('--no-wasm-lazy-compilation');
  var compiled = WebAssembly.compile(bytes);
  Module['instantiateWasm'] = function (imports, receive) {
    compiled
      .then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) {
          receive(instance, module);
        });
      })
      .catch(function (reason) {
        err('failed to prepare ' + file + ': ' + reason);
        abort(reason);
      });
    return {};
  };
})();
