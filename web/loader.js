// The page around the game: checks the browser can run it, keeps a second tab from opening
// the same save, downloads the game behind a loading bar, and does what only a page can do
// from a tap (sound, full screen, the motion permission). The save's copies in IndexedDB are
// the game's own business (src/app/web/web_page.js).
'use strict';

// The canvas is drawn at the screen's pixel ratio up to this; a phone at 3 or more would
// otherwise draw nine times the pixels of its CSS size for little to see.
const MAX_PIXEL_RATIO = 2;
// Software WebGL (no graphics card) draws every pixel on the CPU: one pixel a CSS pixel.
const SOFTWARE_PIXEL_RATIO = 1;
// Below this median frame rate the pixel ratio steps down, once a step, never back up.
const SLOW_FRAME_MS = 1000 / 45;

const page = {
  el: (id) => document.getElementById(id),
  problemShown: false,

  progress(loaded, total) {
    const mb = (n) => (n / 1048576).toFixed(1);
    const share = total > 0 ? Math.min(1, loaded / total) : 0;
    page.el('loading-fill').style.width = (share * 100).toFixed(1) + '%';
    page.el('loading-text').textContent =
      total > 0 ? `Loading ${mb(loaded)} of ${mb(total)} MB` : `Loading ${mb(loaded)} MB`;
  },

  // A message in place of the game. `retry`: a button that reloads the page.
  problem(title, text, retry = false) {
    if (page.problemShown && title !== 'Gallop is open in another tab') return;
    page.problemShown = true;
    page.el('loading').hidden = true;
    page.el('problem-title').textContent = title;
    page.el('problem-text').textContent = text;
    const button = page.el('problem-retry');
    button.hidden = !retry;
    button.onclick = () => location.reload();
    page.el('problem').hidden = false;
  },

  clearProblem() {
    page.problemShown = false;
    page.el('problem').hidden = true;
  },
};

// ---- can this browser run the game? ---------------------------------------------------------

function missingFeature() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    return 'This browser cannot run WebAssembly, which the game is built as. ' +
      'Open the page in a current Chrome, Firefox, Safari or Edge.';
  }
  const probe = document.createElement('canvas');
  const gl = probe.getContext('webgl2');
  if (!gl) {
    return 'This browser offers no WebGL 2, which the game draws with. Turn on hardware ' +
      'acceleration in the browser settings, or open the page in a current browser.';
  }
  // The probe's context is let go at once: the game makes its own.
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return '';
}

function softwareRenderer() {
  try {
    const gl = document.createElement('canvas').getContext('webgl2');
    const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    const name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : '';
    gl?.getExtension('WEBGL_lose_context')?.loseContext();
    return /swiftshader|llvmpipe|softpipe|software/i.test(name);
  } catch {
    return false;
  }
}

// ---- one tab at a time ---------------------------------------------------------------------
// Two tabs would each hold a copy of the save in memory and overwrite each other's progress,
// so the second one waits and starts only once the first has gone.

const tabGuard = {
  LEASE_KEY: 'gallop.tab',
  LEASE_MS: 6000,
  id: Math.random().toString(36).slice(2) + Date.now().toString(36),

  // Calls `start` once this tab may run the game; `refused` while another tab has it.
  acquire(start, refused) {
    if (navigator.locks && typeof navigator.locks.request === 'function') {
      navigator.locks.request('gallop-save', { ifAvailable: true }, (lock) => {
        if (lock) {
          start();
          return new Promise(() => {});  // held for the life of the page
        }
        refused();
        // Queued: granted once the other tab closes.
        navigator.locks.request('gallop-save', () => {
          start();
          return new Promise(() => {});
        });
        return undefined;
      });
      return;
    }
    tabGuard.leaseLoop(start, refused);
  },

  // Without Web Locks: a lease in localStorage that the holder renews.
  leaseLoop(start, refused) {
    let told = false;
    const attempt = () => {
      let lease = null;
      try {
        lease = JSON.parse(localStorage.getItem(tabGuard.LEASE_KEY) || 'null');
      } catch {
        lease = null;
      }
      const now = Date.now();
      if (lease && lease.id !== tabGuard.id && lease.until > now) {
        if (!told) refused();
        told = true;
        setTimeout(attempt, 1500);
        return;
      }
      try {
        localStorage.setItem(tabGuard.LEASE_KEY, JSON.stringify({ id: tabGuard.id, until: now + tabGuard.LEASE_MS }));
      } catch {
        start();  // no storage to share a lease in: nothing to guard either
        return;
      }
      // Two tabs may write at once; the one whose lease is read back wins.
      setTimeout(() => {
        const back = JSON.parse(localStorage.getItem(tabGuard.LEASE_KEY) || 'null');
        if (!back || back.id !== tabGuard.id) {
          attempt();
          return;
        }
        setInterval(() => {
          localStorage.setItem(tabGuard.LEASE_KEY, JSON.stringify({ id: tabGuard.id, until: Date.now() + tabGuard.LEASE_MS }));
        }, tabGuard.LEASE_MS / 3);
        addEventListener('pagehide', () => {
          const held = JSON.parse(localStorage.getItem(tabGuard.LEASE_KEY) || 'null');
          if (held && held.id === tabGuard.id) localStorage.removeItem(tabGuard.LEASE_KEY);
        });
        start();
      }, 120);
    };
    attempt();
  },
};

// ---- taps: sound, full screen, the motion permission ------------------------------------

const gestures = {
  firstTapDone: false,

  // Runs on events that count as a user's action in every browser.
  onAction(event) {
    // Web Audio starts suspended until the page is tapped or a key is pressed.
    const audio = Module.SDL2 && Module.SDL2.audioContext;
    if (audio && audio.state === 'suspended') audio.resume().catch(() => {});

    // iOS asks for the motion permission only from a tap; the game asks for it once the
    // player chose tilt steering.
    if (Module.gallopPage.tiltWanted && !gestures.motionAsked &&
        typeof DeviceOrientationEvent !== 'undefined' &&
        typeof DeviceOrientationEvent.requestPermission === 'function') {
      gestures.motionAsked = true;
      DeviceOrientationEvent.requestPermission().catch(() => {});
    }

    // A phone game takes the whole screen: the first tap asks for it (and landscape).
    if (!gestures.firstTapDone && event.type !== 'keydown') {
      gestures.firstTapDone = true;
      if (matchMedia('(pointer: coarse)').matches && !document.fullscreenElement &&
          document.documentElement.requestFullscreen) {
        document.documentElement.requestFullscreen({ navigationUI: 'hide' })
          .then(() => screen.orientation?.lock?.('landscape'))
          .catch(() => {});
      }
    }
  },

  listen() {
    for (const type of ['pointerup', 'touchend', 'mousedown', 'keydown']) {
      addEventListener(type, gestures.onAction, { capture: true, passive: true });
    }
  },
};

// ---- the pixel ratio ------------------------------------------------------------------------
// SDL sizes the canvas at CSS size × devicePixelRatio; the page caps what it reads, and
// lowers the cap a step when frames come too slowly.

const pixels = {
  cap: MAX_PIXEL_RATIO,
  steps: [2, 1.5, 1],
  times: [],
  last: 0,

  install(software) {
    pixels.cap = software ? SOFTWARE_PIXEL_RATIO : MAX_PIXEL_RATIO;
    const real = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio') ||
      Object.getOwnPropertyDescriptor(Window.prototype, 'devicePixelRatio');
    if (!real || !real.get) return;
    Object.defineProperty(window, 'devicePixelRatio', {
      configurable: true,
      get: () => Math.min(real.get.call(window) || 1, pixels.cap),
    });
    document.addEventListener('visibilitychange', () => { pixels.times = []; pixels.last = 0; });
  },

  // After each frame: the median of the last 120 frame intervals.
  frame() {
    const now = performance.now();
    if (pixels.last) pixels.times.push(now - pixels.last);
    pixels.last = now;
    if (pixels.times.length < 120) return;
    const sorted = pixels.times.slice().sort((a, b) => a - b);
    pixels.times = [];
    if (sorted[60] <= SLOW_FRAME_MS) return;
    const next = pixels.steps.find((s) => s < pixels.cap);
    if (next === undefined) return;
    pixels.cap = next;
    dispatchEvent(new Event('resize'));  // SDL re-reads the ratio and resizes the canvas
  },
};

// ---- loading --------------------------------------------------------------------------------

async function fetchWithProgress(name, onBytes) {
  let response;
  try {
    response = await fetch(name);
  } catch (err) {
    throw new Error(`${name} could not be downloaded (${err.message || 'no connection'})`);
  }
  if (!response.ok) throw new Error(`${name} could not be downloaded (HTTP ${response.status})`);
  if (!response.body || !response.body.getReader) {
    const buffer = await response.arrayBuffer();
    onBytes(buffer.byteLength);
    return buffer;
  }
  const reader = response.body.getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    size += value.byteLength;
    onBytes(value.byteLength);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.byteLength;
  }
  return out.buffer;
}

// The build's list of files with their sizes; an older build without it still loads.
async function fileList() {
  try {
    const r = await fetch('files.json', { cache: 'no-cache' });
    if (r.ok) return await r.json();
  } catch {
    // the sizes are only for the bar
  }
  return { version: '', files: {} };
}

function registerWorker() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  let hadController = !!navigator.serviceWorker.controller;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    // A new build took over while this page was still downloading the old one: start again
    // so the files all come from one build.
    if (hadController && !loading.done) location.reload();
    hadController = true;
  });
  navigator.serviceWorker.register('sw.js').catch((err) => {
    console.warn('Gallop: no offline copy (the service worker did not register):', err.message || err);
  });
}

const loading = { done: false };

async function start() {
  page.clearProblem();
  page.el('loading').hidden = false;
  registerWorker();
  const list = await fileList();
  const size = (name) => (list.files[name] && list.files[name].bytes) || 0;
  const total = size('gallop.js') + size('gallop.wasm') + size('gallop.data');
  let loaded = 0;
  const count = (n) => {
    loaded += n;
    page.progress(loaded, total);
  };
  page.progress(0, total);

  let wasm;
  let data;
  try {
    [wasm, data] = await Promise.all([fetchWithProgress('gallop.wasm', count), fetchWithProgress('gallop.data', count)]);
  } catch (err) {
    page.problem('The game did not load', err.message + '. Check the connection and try again.', true);
    return;
  }

  const canvas = page.el('canvas');
  // WebGL's context can be lost (a driver reset, too many tabs): say so rather than freeze.
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    page.problem('The game lost its picture', 'The browser took the graphics away from the page. Reload to play on; your progress is saved.', true);
  });

  window.Module = {
    canvas,
    wasmBinary: wasm,
    getPreloadedPackage: (name) => (name.endsWith('gallop.data') ? data : null),
    // The game's console lines are its developer log, not page errors.
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => {
      page.problem('The game stopped', 'Something went wrong inside the game (' + String(what).slice(0, 200) + '). Reload to play on; progress up to the last race is saved.', true);
    },
    // The game's frame loop calls this after every frame.
    postMainLoop: () => pixels.frame(),
    // What the game tells the page while it starts (src/app/web/web_main.cpp).
    gallopStatus: (text) => {
      if (text && !loading.done) page.el('loading-text').textContent = text;
    },
    gallopError: (text) => page.problem('Gallop cannot start here', text),
    gallopStarted: () => {
      loading.done = true;
      window.gallopStartedAt = performance.now();
      page.el('loading').hidden = true;
    },
    // What the game reads from the page (src/app/web/web_front.cpp, web_probe.cpp).
    gallopPage: {
      tiltWanted: false,
      // A run recorded for a bug report: ?record on the address (the file stays in the page's
      // memory: see web_probe.h).
      record: new URLSearchParams(location.search).has('record'),
      portrait: () => matchMedia('(orientation: portrait) and (pointer: coarse)').matches,
    },
  };

  const script = document.createElement('script');
  script.src = 'gallop.js';
  script.onerror = () => page.problem('The game did not load', 'gallop.js could not be downloaded. Check the connection and try again.', true);
  script.onload = () => count(size('gallop.js'));
  document.body.appendChild(script);
}

// ---- the page's life ------------------------------------------------------------------------

// Hidden: the game pauses itself (web_front.cpp) and stores its save (web_page.js); Web Audio
// would play on in a hidden tab, so the sound stops here and comes back with the tab.
let audioHeld = false;
document.addEventListener('visibilitychange', () => {
  const audio = window.Module && Module.SDL2 && Module.SDL2.audioContext;
  if (!audio) return;
  if (document.visibilityState === 'hidden') {
    if (audio.state === 'running') {
      audioHeld = true;
      audio.suspend().catch(() => {});
    }
  } else if (audioHeld) {
    audioHeld = false;
    audio.resume().catch(() => {});
  }
});

addEventListener('error', (e) => {
  if (e.error && !loading.done) {
    page.problem('The game did not start', String(e.message || e.error).slice(0, 300), true);
  }
});

// SDL cancels every touch on the canvas so the browser neither scrolls nor sends mouse events
// after it. A touch the browser has already made uncancelable (one that began while another
// finger's gesture was under way) cannot be, and Chrome logs an error for each attempt; the
// attempt does nothing, so it is left out.
if (typeof TouchEvent !== 'undefined') {
  const cancel = Event.prototype.preventDefault;
  TouchEvent.prototype.preventDefault = function preventDefault() {
    if (this.cancelable) cancel.call(this);
  };
}

(function boot() {
  const missing = missingFeature();
  if (missing) {
    page.problem('Gallop cannot start here', missing);
    return;
  }
  pixels.install(softwareRenderer());
  gestures.listen();
  window.Module = { gallopPage: { tiltWanted: false } };
  tabGuard.acquire(
    () => start().catch((err) => page.problem('The game did not load', String(err.message || err), true)),
    () => page.problem('Gallop is open in another tab',
      'The game is already running in another tab or window of this browser, with the same save. ' +
      'Play there, or close it: this page then starts by itself.'));
})();
