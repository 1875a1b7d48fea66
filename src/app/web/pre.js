// Runs before the game's main() in the browser build (emcc --pre-js). The data folder /data
// lives in the browser's IndexedDB (IDBFS): it is read back before main() opens the store,
// and written out whenever the game asks (Module.popfillSyncData) and when the page is hidden,
// which is the last moment a phone's browser reliably gives a tab.
(function () {
  'use strict';
  var dataDir = '/data';
  var syncing = false;
  var queued = false;

  // At most one write in flight and one more queued behind it: the queued one picks up
  // every change made meanwhile.
  Module['popfillSyncData'] = function () {
    if (syncing) {
      queued = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('popfill: could not save the data folder: ' + err);
      if (queued) {
        queued = false;
        Module['popfillSyncData']();
      }
    });
  };

  // A page that passes no arguments gets them from its address, as the game's own page does:
  // ?level=3&seed=7 runs "--level 3 --seed 7", a bare ?nosound runs "--nosound".
  if (!Module['arguments'] && typeof location !== 'undefined' &&
      typeof URLSearchParams !== 'undefined') {
    var args = [];
    new URLSearchParams(location.search).forEach(function (value, key) {
      if (!/^[a-z][a-z0-9-]*$/.test(key)) return;
      args.push('--' + key);
      if (value !== '') args.push(value);
    });
    Module['arguments'] = args;
  }

  if (!Module['preRun']) Module['preRun'] = [];
  if (typeof Module['preRun'] === 'function') Module['preRun'] = [Module['preRun']];
  Module['preRun'].push(function () {
    FS.mkdir(dataDir);
    FS.mount(IDBFS, {}, dataDir);
    addRunDependency('popfill-data');
    FS.syncfs(true, function (err) {
      // Without IndexedDB (a private window, storage turned off) the game still runs, on a
      // data folder that lasts as long as the page.
      if (err) console.error('popfill: could not read the saved data (' + err + '); starting without it');
      removeRunDependency('popfill-data');
    });
  });

  if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden' && Module['calledRun']) Module['popfillSyncData']();
    });
  }
})();
