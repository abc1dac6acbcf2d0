// Runs inside the game's module before main(): where its files are, its saves, its arguments,
// and the hooks the page (shell.html) and its tests (tests/web) use.

// Arguments from the address, as on the command line: index.html?scene=Demo&seed=7,
// ?level=career:3&car=2. Only these options; the game checks their values as it does natively.
(function () {
  var args = [];
  var query = new URLSearchParams(window.location.search);
  ['scene', 'level', 'car', 'seed', 'quality'].forEach(function (name) {
    if (query.get(name)) args.push('--' + name, query.get(name));
  });
  // The canvas fills the page: the window opens at the page's size in CSS pixels (the drawing
  // buffer is that times devicePixelRatio), and follows the canvas's size from then on.
  args.push('--window', Math.max(64, window.innerWidth) + 'x' + Math.max(64, window.innerHeight));
  Module.arguments = args;
})();

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.PARKING_ASSETS_DIR = '/assets';
  ENV.PARKING_FONT = '/fonts/DejaVuSans.ttf';
  ENV.PARKING_DATA_DIR = '/data';
  // Saves, preferences and the profile live in IndexedDB: loaded before main() starts.
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('parking-saves');
  FS.syncfs(true, function (err) {
    if (err) console.warn('parking: saved progress could not be read: ' + err);
    removeRunDependency('parking-saves');
  });
});

// The game writes a file whole (temporary file, then rename) in memory, then calls this: one
// IndexedDB transaction stores every changed file, so the stored copy is the old one or the new
// one. Writes while a store runs are gathered into one more store after it.
Module.parkingPersisted = 0;
(function () {
  var running = false, again = false;
  Module.parkingPersist = function () {
    if (running) { again = true; return; }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.warn('parking: progress could not be stored: ' + err);
      else Module.parkingPersisted++;
      if (again) { again = false; Module.parkingPersist(); }
    });
  };
})();

// Browsers start audio suspended until the player touches the page.
(function () {
  function unlock() {
    if (typeof AL !== 'undefined' && AL.contexts) {
      for (var id in AL.contexts) {
        var c = AL.contexts[id];
        if (c && c.audioCtx && c.audioCtx.state !== 'running') c.audioCtx.resume();
      }
    }
  }
  ['touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, unlock, { capture: true, passive: true });
  });
})();
