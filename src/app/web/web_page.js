// The browser's side of the game's save (linked with --js-library): the save folder is
// emscripten's IDBFS, files in memory while the game runs, copied to IndexedDB by syncfs.
//
// - Before the game opens its save the folder is filled from IndexedDB. If that fails the
//   game starts from a fresh save in memory, and nothing is copied back for the rest of the
//   visit: a copy would overwrite the player's real progress with the fresh one.
// - After every frame that changed a file (each commit writes the file at once), when the
//   page is hidden and when it is closed, the folder is copied back.
// - IDBFS copies a file when its modification time differs from the stored copy's. Times
//   are whole milliseconds, so a file written twice within one millisecond of a copy could
//   look unchanged. Before each copy every changed file gets a time of our own: a counter far
//   below any real clock reading, which no later write can ever produce again.
// - A copy the browser refuses (storage full, a private window) is told to the player through
//   `problem` (the game draws it as a notice) and tried again with the next change.
addToLibrary({
  $gallopSave__deps: ['$FS', '$IDBFS'],
  $gallopSave: {
    dir: '',
    ready: false,
    busy: false,
    again: false,
    stamps: null,  // file → the time we gave it (a Map, made at mount: the library is written out as text)
    counter: 1,
    problem: '',
    revision: 0,
    copies: 0,
    askedPersistence: false,

    setProblem(text) {
      if (text === gallopSave.problem) return;
      gallopSave.problem = text;
      gallopSave.revision++;
    },

    describe(err) {
      if (!err) return 'unknown error';
      if (err.name === 'QuotaExceededError') return 'the browser\'s storage is full';
      if (err.name === 'InvalidStateError' || err.name === 'SecurityError') {
        return 'the browser keeps no storage here, as in a private window';
      }
      return 'the browser refused it (' + (err.name && err.name !== 'Error' ? err.name : String(err.message || err)) + ')';
    },

    files() {
      const out = [];
      const walk = (dir) => {
        for (const name of FS.readdir(dir)) {
          if (name === '.' || name === '..') continue;
          const path = dir + '/' + name;
          const st = FS.stat(path);
          if (FS.isDir(st.mode)) walk(path);
          else if (FS.isFile(st.mode)) out.push([path, st.mtime.getTime()]);
        }
      };
      walk(gallopSave.dir);
      return out;
    },

    mount(dir, done) {
      gallopSave.dir = dir;
      gallopSave.stamps = new Map();
      Module['gallopSave'] = gallopSave;
      let finished = false;
      const finish = (err) => {
        if (finished) return;
        finished = true;
        if (err) {
          gallopSave.setProblem(gallopSave.describe(err) + ' and gave no saved progress back; this visit is not kept');
          console.warn('gallop: the stored save cannot be read: ' + err);
        } else {
          gallopSave.ready = true;
          let top = 0;
          for (const [path, time] of gallopSave.files()) {
            gallopSave.stamps.set(path, time);
            if (time < 1e9) top = Math.max(top, time);
          }
          gallopSave.counter = top + 1;
        }
        done(err ? 1 : 0);
      };
      try {
        try { FS.mkdir(dir); } catch (e) { /* already there */ }
        FS.mount(IDBFS, {}, dir);
        FS.syncfs(true, finish);
      } catch (err) {
        finish(err);
      }
      const away = () => gallopSave.sync();
      document.addEventListener('visibilitychange', () => {
        if (document.visibilityState === 'hidden') away();
      });
      addEventListener('pagehide', away);
    },

    sync() {
      if (!gallopSave.ready) return;
      if (gallopSave.busy) {
        gallopSave.again = true;
        return;
      }
      let now;
      try {
        now = gallopSave.files();
      } catch (e) {
        return;  // the folder changes under us: the next frame tries again
      }
      const changed = now.filter(([path, time]) => gallopSave.stamps.get(path) !== time);
      const gone = [...gallopSave.stamps.keys()].filter((path) => !now.some(([p]) => p === path));
      if (changed.length === 0 && gone.length === 0) return;
      for (const [path] of changed) {
        const t = gallopSave.counter++;
        FS.utime(path, t, t);
        gallopSave.stamps.set(path, t);
      }
      for (const path of gone) gallopSave.stamps.delete(path);
      gallopSave.busy = true;
      FS.syncfs(false, (err) => {
        gallopSave.busy = false;
        if (err) {
          // Copied again next time: the stamps no longer match the files.
          for (const [path] of changed) gallopSave.stamps.set(path, -1);
          if (!(err instanceof FS.ErrnoError)) {
            gallopSave.setProblem(gallopSave.describe(err));
            console.warn('gallop: the save cannot be stored: ' + err);
          }
        } else {
          gallopSave.copies++;
          gallopSave.setProblem('');
          if (!gallopSave.askedPersistence && navigator.storage && navigator.storage.persist) {
            gallopSave.askedPersistence = true;
            navigator.storage.persist().catch(() => {});
          }
        }
        if (gallopSave.again) {
          gallopSave.again = false;
          gallopSave.sync();
        }
      });
    },
  },

  gallop_save_mount__deps: ['$gallopSave'],
  gallop_save_mount: (dir) => {
    gallopSave.mount(UTF8ToString(dir), (failed) => Module['_gallop_web_storage_ready'](failed));
  },

  gallop_save_after_frame__deps: ['$gallopSave'],
  gallop_save_after_frame: () => gallopSave.sync(),
});
