// The browser build against the desktop's, in one run on this machine: a level-20 race at
// 1280×720 on Low, ridden by the autopilot, in headless chromium (WebGL 2 on SwiftShader)
// and in the desktop's hidden window (OpenGL on llvmpipe, bench_window_frame). The two
// alternate, twice each. Also: how long the page takes from the start of loading to its
// first game frame and to the first frame of the race, and the bytes it transfers gzipped.
//
//   node bench/web_page.mjs [--rounds N] [--scale 100|75] [--angle swiftshader|llvmpipe]
//                           [--parts NAME,NAME+NAME,*]               (scripts: bench/web_page.sh)
//
// Each frame is timed twice over: waited for to the end of its drawing (the desktop by
// glFinish, the page by reading a pixel back), and flat out, as a player gets frames with
// vsync off: the desktop's frames one after the other, waited for only at the end; the page's
// as fast as its GPU process finishes them (a fence after each, at most eight being drawn).
//
// --angle: WebGL's rasteriser in chromium: its own SwiftShader (unless told), or Mesa's
// llvmpipe through EGL, the desktop's own rasteriser with the desktop benchmark's thread
// count, which leaves only what the browser build itself costs.
//
// --scale: the 3D scene's share of the canvas and of the window a side, the same in both
// (100 unless told).
//
// --parts: after each round's frames, game time is stopped (the same picture drawn over and
// over) and each part (the objects of that name; + joins several, * is the whole 3D scene)
// is hidden in turn, its frames timed between two timings of the whole picture.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import * as h from '../tests/web/harness.mjs';

const rounds = Number(process.argv[process.argv.indexOf('--rounds') + 1]) || 2;
const scaleArg = process.argv.indexOf('--scale');
const scale = scaleArg > 0 ? Number(process.argv[scaleArg + 1]) : 100;
if (![100, 75].includes(scale)) throw new Error('--scale: 100 or 75 (the cases of bench_window_frame)');
const angleArg = process.argv.indexOf('--angle');
const angle = angleArg > 0 ? process.argv[angleArg + 1] : 'swiftshader';
// llvmpipe under the page works with as many threads as the desktop's benchmark gives it.
const threads = process.env.GALLOP_BENCH_THREADS || '6';
if (angle === 'llvmpipe') process.env.LP_NUM_THREADS = threads;
const partsArg = process.argv.indexOf('--parts');
const parts = partsArg > 0 ? (process.argv[partsArg + 1] || '').split(',').filter(Boolean) : [];
const FRAMES = 400;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const p99 = (v) => { const s = [...v].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * 0.99))]; };
const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');

function gzipSizes() {
  const rows = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else rows.push({ name: path.relative(h.BUILD, p), bytes: fs.statSync(p).size, gzip: zlib.gzipSync(fs.readFileSync(p), { level: 9 }).length });
    }
  };
  walk(h.BUILD);
  return rows;
}

async function browserRound() {
  const server = await h.serve(h.BUILD, { gzip: true });
  // Frames as fast as they come (no vsync cap), so the figure is the frame's own time.
  const browser = await h.launch({ angle, extraArgs: ['--disable-gpu-vsync', '--disable-frame-rate-limit'] });
  try {
    const page = await browser.newPage();
    page.errors = [];
    page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
    await page.setViewport(h.DESKTOP);
    await page.evaluateOnNewDocument(() => {
      // Each frame of the game, timed from the page: start and end of the frame callback.
      window.gallopFrames = [];
      // Flat out (window.gallopFlat): no frame waited for; a fence after each frame's drawing,
      // and a frame skipped while eight are still being drawn, so the GPU process always has
      // the next (chromium shows a fence signalled a few frames late: with two or three in
      // flight it idles between frames). The times at which fences are seen signalled.
      window.gallopFlat = false;
      window.gallopDone = [];
      const fences = [];
      let begun = 0;
      const hook = () => {
        if (!window.Module || window.Module.gallopHooked) return;
        window.Module.gallopHooked = true;
        const post = window.Module.postMainLoop;
        window.Module.preMainLoop = () => {
          begun = performance.now();
          const gl = window.GLctx;
          while (gl && fences.length && gl.getSyncParameter(fences[0], gl.SYNC_STATUS) === gl.SIGNALED) {
            gl.deleteSync(fences.shift());
            window.gallopDone.push(begun);
          }
          // Returning false skips the game's frame.
          return !(window.gallopFlat && fences.length >= 8);
        };
        const pixel = new Uint8Array(4);
        window.Module.postMainLoop = () => {
          const gl = window.GLctx;
          if (gl && window.gallopFlat) {
            fences.push(gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0));
            gl.flush();
          } else if (gl) {
            // Waited for to the end of the drawing it queued, as the desktop's benchmark waits
            // for glFinish: reading a pixel back blocks until the GPU process has drawn.
            gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
          }
          window.gallopFrames.push([begun, performance.now()]);
          if (post) post();
        };
      };
      const id = setInterval(() => {
        if (window.Module && window.Module.wasmBinary) { hook(); clearInterval(id); }
      }, 1);
    });
    const t0 = Date.now();
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.gallopStartedAt !== undefined, { timeout: 120000 });
    const firstFrame = await page.evaluate(() => window.gallopStartedAt);
    await page.evaluate((s) => Module.ccall('gallop_web_bench_race', 'number', ['number', 'number'], [20, s]), scale);
    await page.waitForFunction(() => JSON.parse(Module.ccall('gallop_web_probe', 'string', ['string'], ['state'])).scene === 'race', { timeout: 60000, polling: 'raf' });
    const firstRace = await page.evaluate(() => performance.now());
    // Past the intro: the race itself, with its HUD.
    await page.waitForFunction(() => {
      const r = JSON.parse(Module.ccall('gallop_web_probe', 'string', ['string'], ['rect HUD/JumpButton']));
      return r.found && r.live;
    }, { timeout: 120000, polling: 500 });
    // The consent form and any ad over the race answered with the mouse, as a player would:
    // the frames are the race's own.
    for (let i = 0; i < 100; i++) {
      const o = await page.evaluate(() => JSON.parse(Module.ccall('gallop_web_probe', 'string', ['string'], ['overlay'])));
      if (o.cover === 'None') break;
      const c = o.targets?.find((x) => ['Consent', 'Close', 'Skip'].includes(x.control));
      if (c) await page.mouse.click(c.rect.x + c.rect.w / 2, c.rect.y + c.rect.h / 2);
      await sleep(300);
    }
    await sleep(1000);
    const settings = await page.evaluate(() => JSON.parse(Module.ccall('gallop_web_probe', 'string', ['string'], ['state'])).settings);
    const canvas = await page.$eval('#canvas', (c) => [c.width, c.height]);
    const start = await page.evaluate(() => window.gallopFrames.length);
    await page.waitForFunction((n) => window.gallopFrames.length >= n, { timeout: 300000, polling: 500 }, start + FRAMES);
    const frames = await page.evaluate((a, n) => window.gallopFrames.slice(a, a + n), start, FRAMES);
    const intervals = frames.slice(1).map((f, i) => f[0] - frames[i][0]);
    const work = frames.map((f) => f[1] - f[0]);
    // Flat out: the frames the GPU finishes a second, its interval between two.
    await page.evaluate(() => { window.gallopFlat = true; });
    await sleep(500);
    const doneFrom = await page.evaluate(() => window.gallopDone.length);
    await page.waitForFunction((n) => window.gallopDone.length >= n, { timeout: 300000, polling: 500 }, doneFrom + FRAMES);
    const done = await page.evaluate((a, n) => window.gallopDone.slice(a, a + n), doneFrom, FRAMES);
    await page.evaluate(() => { window.gallopFlat = false; });
    const flat = (done[done.length - 1] - done[0]) / (done.length - 1);
    const partRows = [];
    if (parts.length) {
      const show = (name, on) => page.evaluate((n, o) => Module.ccall('gallop_web_bench_show', 'number', ['string', 'number'], [n, o]), name, on);
      const timed = async (n = 120) => {
        const a = await page.evaluate(() => window.gallopFrames.length);
        await page.waitForFunction((k) => window.gallopFrames.length >= k, { timeout: 300000, polling: 200 }, a + n);
        return median((await page.evaluate((a, n) => window.gallopFrames.slice(a, a + n), a, n)).map((f) => f[1] - f[0]));
      };
      await show('time', 0);
      for (const part of parts) {
        const names = part.split('+');
        const before = await timed();
        for (const n of names) await show(n, 0);
        const without = await timed();
        for (const n of names) await show(n, 1);
        const after = await timed();
        partRows.push({ part, whole: (before + after) / 2, without });
      }
      await show('time', 1);
    }
    await page.close();
    return {
      interval: median(intervals), intervalP99: p99(intervals), work: median(work), flat, firstFrame, firstRace,
      sent: server.sent, canvas, partRows, quality: JSON.stringify(settings).match(/"quality"\s*:\s*"?(\w+)/)?.[1] || '?', errors: page.errors.length,
      wall: Date.now() - t0,
    };
  } finally {
    await browser.close();
    await server.close();
  }
}

function desktopRound() {
  const bin = path.join(h.REPO, 'build/default/bench/bench_window_frame');
  if (!fs.existsSync(bin)) return null;
  const out = execFileSync(bin, [`--benchmark_filter=BM_RaceFrame/w:1280/h:720/high:0/ui:1/scale:${scale}/`, '--benchmark_format=json'], {
    encoding: 'utf8', env: { ...process.env, SDL_VIDEODRIVER: 'offscreen' }, maxBuffer: 16 << 20,
  });
  const b = JSON.parse(out).benchmarks[0];
  return { median: b.median_ms, p99: b.p99_ms, flat: b.flat_ms };
}

const rows = [];
for (let i = 0; i < rounds; i++) {
  const d = desktopRound();
  const before = load();
  const w = await browserRound();
  rows.push({ round: i + 1, desktop: d, web: w, load: before });
  console.error(`round ${i + 1}: desktop ${d ? `${d.median.toFixed(1)} ms (flat out ${d.flat?.toFixed(1)})` : '-'}, page ${w.work.toFixed(1)} ms (flat out ${w.flat.toFixed(1)}), load ${before}`);
}
const sizes = gzipSizes();
const total = sizes.reduce((a, r) => a + r.gzip, 0);

console.log(`Measured ${new Date().toISOString()} on ${os.cpus().length} cores, load average ${load()} (1, 5, 15 min) at the end; the 3D scene at ${scale} % a side in both.`);
console.log('');
const ratio = (a, b) => (a && b ? `${(a / b).toFixed(2)}×` : '');
console.log(`| round | desktop (llvmpipe) frame waited for, median / p99 | desktop flat out | page (${angle}) frame waited for, median | page flat out | page ÷ desktop, waited for | page ÷ desktop, flat out | page frame interval median / p99 | page start → first frame | → first race frame | canvas | quality | bytes sent (gzip) | load before |`);
console.log('|---|---|---|---|---|---|---|---|---|---|---|---|---|---|');
for (const r of rows) {
  const d = r.desktop;
  const w = r.web;
  console.log(`| ${r.round} | ${d ? `${d.median.toFixed(1)} / ${d.p99.toFixed(1)} ms` : 'n/a'} | ${d?.flat ? `${d.flat.toFixed(1)} ms` : 'n/a'} | ${w.work.toFixed(1)} ms | ${w.flat.toFixed(1)} ms | ${ratio(w.work, d?.median)} | ${ratio(w.flat, d?.flat)} | ${w.interval.toFixed(1)} / ${w.intervalP99.toFixed(1)} ms | ${(w.firstFrame / 1000).toFixed(2)} s | ${(w.firstRace / 1000).toFixed(2)} s | ${w.canvas.join('×')} | ${w.quality} | ${(w.sent / 1048576).toFixed(2)} MB | ${r.load} |`);
}
if (parts.length) {
  console.log('');
  console.log('Game time stopped, the same picture each frame: the page\'s frame (drawing waited for) with each part hidden, between two timings of the whole picture.');
  console.log('');
  console.log('| round | part | whole picture | without the part | the part\'s share |');
  console.log('|---|---|---|---|---|');
  for (const r of rows) {
    for (const p of r.web.partRows) {
      console.log(`| ${r.round} | ${p.part} | ${p.whole.toFixed(1)} ms | ${p.without.toFixed(1)} ms | ${(p.whole - p.without).toFixed(1)} ms |`);
    }
  }
}
console.log('');
console.log(`Files of build/web gzipped (-9), each once: ${(total / 1048576).toFixed(2)} MB in all (bytes sent above count the offline copy's second download too)`);
for (const r of sizes.sort((a, b) => b.gzip - a.gzip).slice(0, 6)) {
  console.log(`- ${r.name}: ${(r.bytes / 1048576).toFixed(2)} MB, ${(r.gzip / 1048576).toFixed(2)} MB gzipped`);
}
