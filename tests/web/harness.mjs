// What the browser tests share: a static server for build/web, headless chromium with the
// flags this machine needs, taps and fingers through DevTools, the game's probe, pictures.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const BUILD = process.env.GALLOP_WEB_DIR || path.join(REPO, 'build', 'web');
export const ARTIFACTS = process.env.GALLOP_WEB_ARTIFACTS || path.join(REPO, 'build', 'web-artifacts');

// Why the tests cannot run here, or '' when they can.
export function missing() {
  if (!fs.existsSync(path.join(BUILD, 'index.html')) || !fs.existsSync(path.join(BUILD, 'gallop.wasm'))) {
    return `no browser build in ${BUILD} (scripts/web.sh makes it)`;
  }
  if (!chromium()) return 'no chromium (set GALLOP_CHROMIUM, or install Debian\'s chromium)';
  return '';
}

// Chromium from a setting or the PATH.
export function chromium() {
  for (const v of [process.env.GALLOP_CHROMIUM, process.env.CHROME_PATH]) {
    if (v && fs.existsSync(v)) return v;
  }
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    for (const dir of (process.env.PATH || '').split(':')) {
      const p = path.join(dir, name);
      if (dir && fs.existsSync(p)) return p;
    }
  }
  return '';
}

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml',
};

// Serves `dir` on 127.0.0.1. `fail`: file name → HTTP status to answer instead. `gzip`: files
// are sent compressed when the browser takes them so (as a real server would); the bytes
// sent are counted in `sent`.
export async function serve(dir = BUILD, { fail = {}, gzip = false } = {}) {
  const state = { sent: 0, requests: [], fail: { ...fail }, down: false };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    state.requests.push(name);
    if (state.down) {
      req.socket.destroy();
      return;
    }
    if (state.fail[name]) {
      res.writeHead(state.fail[name]);
      res.end();
      return;
    }
    const file = path.join(dir, name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    let body = fs.readFileSync(file);
    const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
    if (gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      body = zlib.gzipSync(body, { level: 9 });
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    state.sent += body.length;
    res.writeHead(200, headers);
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  state.url = `http://127.0.0.1:${server.address().port}/`;
  state.close = () => new Promise((resolve) => {
    server.closeAllConnections?.();
    server.close(resolve);
  });
  return state;
}

// WebGL's rasteriser under chromium's ANGLE: chromium's own SwiftShader, or Mesa's llvmpipe
// through EGL (the desktop build's rasteriser, for the benchmarks).
const ANGLE = {
  swiftshader: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  llvmpipe: ['--use-angle=gl-egl', '--ignore-gpu-blocklist'],
};

// Headless chromium: WebGL 2 on SwiftShader unless `angle` names another; the background
// networking that this closed network refuses is off; a fresh profile unless one is given
// (to keep IndexedDB).
export async function launch({ profile, extraArgs = [], angle = 'swiftshader' } = {}) {
  if (!ANGLE[angle]) throw new Error(`no rasteriser "${angle}" (${Object.keys(ANGLE).join(', ')})`);
  const userDataDir = profile || fs.mkdtempSync(path.join(os.tmpdir(), 'gallop-chromium-'));
  const args = [
    '--headless=new', ...ANGLE[angle], '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--mute-audio',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
  ];
  args.push(...extraArgs);
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium(), headless: true, args, userDataDir, protocolTimeout: 120000 });
  browser.profile = userDataDir;
  return browser;
}

export const PHONE = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
export const DESKTOP = { width: 1280, height: 720, deviceScaleFactor: 1, isMobile: false, hasTouch: false, isLandscape: true };

// A page of the game; every console error and page error is kept in `page.errors`.
export async function open(browser, url, { viewport = PHONE, before } = {}) {
  const page = await browser.newPage();
  page.errors = [];
  page.lines = [];
  page.on('console', (m) => {
    page.lines.push(`[${m.type()}] ${m.text()}`);
    if (m.type() === 'error') page.errors.push(m.text());
  });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('requestfailed', (r) => page.lines.push(`[failed] ${r.url()} ${r.failure()?.errorText}`));
  await page.setViewport(viewport);
  if (before) await before(page);
  page.cdp = await page.createCDPSession();
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

export async function until(page, test, { timeout = 60000, every = 100, what = 'a condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await test();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, every));
  }
}

// The game started and drew its first frame.
export async function started(page, timeout = 60000) {
  await page.waitForFunction(() => window.gallopStartedAt !== undefined, { timeout });
}

export async function probe(page, what) {
  return page.evaluate((w) => JSON.parse(Module.ccall('gallop_web_probe', 'string', ['string'], [w])), what);
}
export const state = (page) => probe(page, 'state');

// A finger on the screen at (x, y) CSS pixels until its `end()`; several may be down at
// once, each with its own id (DevTools touch events through puppeteer).
export async function fingerDown(page, x, y) {
  return page.touchscreen.touchStart(x, y);
}
export async function tapAt(page, x, y) {
  const f = await fingerDown(page, x, y);
  await new Promise((r) => setTimeout(r, 60));
  await f.end();
}
// The centre of a widget under Canvas, or null while it is not live.
export async function centre(page, widget) {
  const r = await probe(page, 'rect ' + widget);
  if (!r.found || !r.live || !r.rect) return null;
  return { x: r.rect.x + r.rect.w / 2, y: r.rect.y + r.rect.h / 2, interactable: r.interactable };
}
// Taps `widget` once it is on screen with nothing over it: an ad or the consent form that
// comes up first is answered, as a player would before tapping on.
export async function tap(page, widget) {
  const c = await until(page, async () => {
    if (await clearCovers(page)) return null;
    return centre(page, widget);
  }, { what: widget + ' on screen', timeout: 30000 });
  await tapAt(page, c.x, c.y);
}

// Taps `widget` until `shows` (another widget) is on screen. A tap that a cover coming up at
// that moment took, or that a slow frame lost, is made again once the page has drawn a few
// frames since without `shows`.
export async function press(page, widget, shows, { timeout = 60000 } = {}) {
  let tappedAt = -1;
  await until(page, async () => {
    if (await centre(page, shows)) return true;
    if (await clearCovers(page)) return false;
    const frame = (await state(page)).frame;
    if (tappedAt >= 0 && frame < tappedAt + 5) return false;
    const c = await centre(page, widget);
    if (c) {
      await tapAt(page, c.x, c.y);
      tappedAt = (await state(page)).frame;
    }
    return false;
  }, { what: `${shows} on screen after tapping ${widget}`, every: 200, timeout }).catch(async (e) => {
    // What the page showed instead, for whoever reads the failure.
    const st = await state(page).catch(() => ({}));
    await picture(page, 'press-timeout').catch(() => {});
    const seen = { scene: st.scene, frame: st.frame, paused: st.appPaused, widget: await probe(page, 'rect ' + widget).catch(() => null),
      overlay: (await probe(page, 'overlay').catch(() => ({}))).cover };
    e.message += ` (tapped at frame ${tappedAt}; ${JSON.stringify(seen)}; picture: press-timeout.png)`;
    throw e;
  });
}

// Answers the consent form and closes full-screen ads, by taps where they are drawn.
export async function clearCovers(page) {
  const o = await probe(page, 'overlay');
  if (o.cover === 'None') return false;
  const want = o.cover === 'Consent' ? ['Consent'] : ['Close', 'Skip'];
  const t = o.targets.find((x) => want.includes(x.control));
  if (!t) return true;  // a rewarded video still counting down
  await tapAt(page, t.rect.x + t.rect.w / 2, t.rect.y + t.rect.h / 2);
  return true;
}

// Waits for the named scene, clearing covers on the way.
export async function toScene(page, scene, timeout = 90000) {
  await until(page, async () => {
    await clearCovers(page);
    const s = await state(page);
    return s.scene === scene;
  }, { timeout, every: 250, what: `the ${scene} scene` });
}

// A picture of the page, and a few facts of it worked out in the page itself.
export async function picture(page, name) {
  const png = await page.screenshot({ type: 'png' });
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  if (name) fs.writeFileSync(path.join(ARTIFACTS, name + '.png'), png);
  return png;
}

// A PNG as chromium writes its screenshots (8 bits a channel, RGB or RGBA, not interlaced)
// into { width, height, rgba }.
export function decodePng(png) {
  let at = 8;
  let width = 0, height = 0, channels = 4;
  const idat = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error('a PNG of a kind not read here');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rgba = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 255;
    }
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 3; k++) rgba[(y * width + x) * 4 + k] = line[x * channels + k];
      rgba[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    prev = line;
  }
  return { width, height, rgba };
}

// Mean colours of bands of a picture ([top, bottom, left, right] as shares of its size) and
// its count of distinct colours (to 4 bits a channel), as the desktop's picture tests count.
export function measure(png, bands) {
  const { width, height, rgba } = decodePng(png);
  const mean = ([top, bottom, left, right]) => {
    let r = 0, g = 0, b = 0, n = 0;
    for (let y = Math.floor(top * height); y < Math.floor(bottom * height); y += 2) {
      for (let x = Math.floor(left * width); x < Math.floor(right * width); x += 4) {
        const i = (y * width + x) * 4;
        r += rgba[i]; g += rgba[i + 1]; b += rgba[i + 2]; n++;
      }
    }
    return n ? { r: r / n, g: g / n, b: b / n } : { r: 0, g: 0, b: 0 };
  };
  const seen = new Set();
  for (let i = 0; i < rgba.length; i += 16) seen.add((rgba[i] >> 4) << 8 | (rgba[i + 1] >> 4) << 4 | (rgba[i + 2] >> 4));
  const out = { width, height, colours: seen.size };
  for (const [k, v] of Object.entries(bands)) out[k] = mean(v);
  return out;
}

// Native gallop, for replays recorded in the page.
export function nativeGallop() {
  for (const p of [process.env.GALLOP_BINARY, path.join(REPO, 'build/default/src/gallop'), path.join(REPO, 'build/release/src/gallop')]) {
    if (p && fs.existsSync(p)) return p;
  }
  return '';
}
export function runNative(args) {
  return execFileSync(nativeGallop(), args, { encoding: 'utf8', maxBuffer: 64 << 20, env: { ...process.env, SDL_VIDEODRIVER: 'offscreen' } });
}
